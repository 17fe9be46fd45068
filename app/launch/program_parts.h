#pragma once

#include <string>

// The program is one small executable and two parts it loads when it needs them: the command
// line's (Qt Core and Gui, the encoder and the reader) and the window's (Qt Widgets, Multimedia
// and the camera stack). `qrtool --version` and `--help` load neither, a command loads only
// the command line's part. Both run in this process: its id, its executable and the folder it
// starts from stay the program's own, which the single instance and the working files rely on.

// Runs the entry `int entry(int argc, char** argv)` of the part `file` (a shared object file
// name) and returns its status. The part is looked for beside the executable (a build tree or
// a portable copy) and then in the installed parts folder, `fromBindir` relative to the
// executable's folder. When no part can be loaded, says so on standard error and returns 2.
int RunProgramPart(const char* file, const char* entry, const std::string& fromBindir, int argc,
                   char** argv);

// The folder of the running executable, as the kernel names it; empty when it cannot be read.
std::string ExecutableDir();
