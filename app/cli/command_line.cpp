#include "app/cli/command_line.h"

#include "app/cli/cli_support.h"
#include "app/cli/decode_command.h"
#include "app/cli/encode_commands.h"
#include "app/launch/command_words.h"

#include <QCoreApplication>

int RunCommandLine(int argc, char** argv)
{
    // No display is needed: a core application, never a widget one. It loads the picture
    // format plugins decode reads with.
    QCoreApplication application(argc, argv);
    // The arguments as the shell passed their bytes: a file name need not be UTF-8.
    QByteArrayList arguments;
    for (int i = 2; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    const QByteArray command(argv[1]);
    if (IsVersionWord(argv[1])) {
        PrintOut(VersionLine());
        return kExitDone;
    }
    if (IsHelpWord(argv[1])) {
        PrintOut(HelpText());
        return kExitDone;
    }
    if (command == "decode")
        return RunDecodeCommand(arguments);
    // encode and batch write their files themselves or through Qt's built-in PNG writer and read
    // no picture: no image plugin is needed. Without this, Qt's writer loads every plugin it
    // finds (and libtiff, libwebp, libmng...) to ask each whether it wants to write PNG, which
    // took most of a short encode's time.
    if (command == "encode" || command == "batch")
        QCoreApplication::setLibraryPaths({});
    if (command == "encode")
        return RunEncodeCommand(arguments);
    if (command == "batch")
        return RunBatchCommand(arguments);
    PrintError(QStringLiteral("qrtool: 未知命令，也没有这个文件 %1 (unknown command, and no such "
                              "file); qrtool --help 显示用法 (shows the usage)\n")
                   .arg(QString::fromUtf8(command)));
    return kExitError;
}
