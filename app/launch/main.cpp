/*
 * Answers version and help requests itself and hands every other start to one of two shared
 * objects, whose status becomes the exit status.
 */
#include "app/launch/command_words.h"
#include "app/launch/program_parts.h"

#include <cstdio>

// The parts' folder relative to the installed executable's, from the install rules.
#ifndef QRTOOL_PARTS_FROM_BINDIR
#error QRTOOL_PARTS_FROM_BINDIR must name the installed parts folder
#endif

namespace {

int Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Output is buffered, so a full disk may show only at the flush; either failure gives status
    // 2.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before IsCommandLine, which is also true for these words.
    if (argc > 1 && IsVersionWord(argv[1]))
        return Print(VersionLineUtf8());
    if (argc > 1 && IsHelpWord(argv[1]))
        return Print(HelpTextUtf8());
    if (IsCommandLine(argc, argv))
        return RunProgramPart("qrtool-cli.so", "QrtoolRunCommandLine", QRTOOL_PARTS_FROM_BINDIR,
                              argc, argv);
    return RunProgramPart("qrtool-window.so", "QrtoolRunWindow", QRTOOL_PARTS_FROM_BINDIR, argc,
                          argv);
}
