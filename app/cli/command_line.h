#pragma once

// The program's command line: `qrtool decode|encode|batch ...` and `qrtool --help`. It runs
// without a display and without the single-instance rule. Without arguments, with only Qt's own
// window options, or with the names of existing files (a file manager's "open with"), the
// program starts its window instead.

// Which arguments ask for the command line: IsCommandLine() in app/launch/command_words.h.

// Runs the command and returns the exit status: 0 done (for decode: something was read),
// 1 decode read nothing, 2 errors (bad arguments, unreadable input, unwritable output).
int RunCommandLine(int argc, char** argv);
