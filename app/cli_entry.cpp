#include "cli/command_line.h"

// The command line's part of the program: the executable runs this entry for a command
// (decode, encode, batch, or an unknown word it reports).
extern "C" __attribute__((visibility("default"))) int QrtoolRunCommandLine(int argc, char** argv)
{
    return RunCommandLine(argc, argv);
}
