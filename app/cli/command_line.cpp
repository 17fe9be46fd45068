#include "app/cli/command_line.h"

#include "app/cli/cli_support.h"
#include "app/cli/decode_command.h"
#include "app/cli/encode_commands.h"

#include <QCoreApplication>

#include <cstring>

#include <sys/stat.h>

namespace {

bool IsHelp(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
           std::strcmp(argument, "help") == 0;
}

bool IsVersion(const char* argument)
{
    return std::strcmp(argument, "--version") == 0;
}

bool IsCommandWord(const char* argument)
{
    for (const char* command : {"decode", "encode", "batch"})
        if (std::strcmp(argument, command) == 0)
            return true;
    return false;
}

bool Exists(const char* path)
{
    struct stat info {};
    return ::stat(path, &info) == 0;
}

} // namespace

bool IsCommandLine(int argc, char** argv)
{
    if (argc < 2)
        return false;
    if (IsHelp(argv[1]) || IsVersion(argv[1]) || IsCommandWord(argv[1]))
        return true;
    // A leading dash is one of Qt's own window options (-platform ...); an existing file is
    // opened in the window. Anything else is a command, unknown, and said so.
    return argv[1][0] != '-' && !Exists(argv[1]);
}

int RunCommandLine(int argc, char** argv)
{
    // No display is needed: a core application, never a widget one. It loads the picture
    // format plugins.
    QCoreApplication application(argc, argv);
    // The arguments as the shell passed their bytes: a file name need not be UTF-8.
    QByteArrayList arguments;
    for (int i = 2; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    const QByteArray command(argv[1]);
    if (IsVersion(argv[1])) {
        PrintOut(VersionLine());
        return kExitDone;
    }
    if (IsHelp(argv[1])) {
        PrintOut(HelpText());
        return kExitDone;
    }
    if (command == "decode")
        return RunDecodeCommand(arguments);
    if (command == "encode")
        return RunEncodeCommand(arguments);
    if (command == "batch")
        return RunBatchCommand(arguments);
    PrintError(QStringLiteral("qrtool: 未知命令，也没有这个文件 %1 (unknown command, and no such "
                              "file); qrtool --help 显示用法 (shows the usage)\n")
                   .arg(QString::fromUtf8(command)));
    return kExitError;
}
