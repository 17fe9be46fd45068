#include "app/cli/command_line.h"

#include "app/cli/cli_support.h"
#include "app/cli/decode_command.h"
#include "app/cli/encode_commands.h"

#include <QCoreApplication>

#include <cstring>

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

} // namespace

bool IsCommandLine(int argc, char** argv)
{
    // Anything but a leading dash (Qt's own window options, such as -platform) is a command.
    return argc >= 2 && (argv[1][0] != '-' || IsHelp(argv[1]) || IsVersion(argv[1]));
}

int RunCommandLine(int argc, char** argv)
{
    // No display is needed: a core application, never a widget one.
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.takeFirst();
    if (IsVersion(argv[1])) {
        PrintOut(VersionLine());
        return kExitDone;
    }
    if (IsHelp(argv[1])) {
        PrintOut(HelpText());
        return kExitDone;
    }
    if (command == QLatin1String("decode"))
        return RunDecodeCommand(arguments);
    if (command == QLatin1String("encode"))
        return RunEncodeCommand(arguments);
    if (command == QLatin1String("batch"))
        return RunBatchCommand(arguments);
    PrintError(QStringLiteral("qrtool: 未知命令 %1 (unknown command); qrtool --help 显示用法 "
                              "(shows the usage)\n")
                   .arg(command));
    return kExitError;
}
