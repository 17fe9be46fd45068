#pragma once

#include <string>

// What the first argument asks for, read without Qt: the program decides from it alone whether
// it needs the command line's libraries, the window's, or neither (--version and --help).

// `qrtool --version`.
bool IsVersionWord(const char* argument);
// `qrtool --help`, -h or help.
bool IsHelpWord(const char* argument);
// decode, encode, batch.
bool IsCommandWord(const char* argument);

// Whether the arguments ask for the command line rather than the window. Without arguments,
// with only Qt's own window options (a leading dash), or with the name of an existing file (a
// file manager's "open with"), the program starts its window; anything else is a command, and
// an unknown one is said so by the command line.
bool IsCommandLine(int argc, char** argv);

// "qrtool <version>" and a line end, what --version prints.
std::string VersionLineUtf8();

// What --help prints, UTF-8: the program's name with the version line, then the bilingual usage.
std::string HelpTextUtf8();
