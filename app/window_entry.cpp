#include "main_app.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler qtHandler = nullptr;

// While the window system is being reached: Qt ends the program with an abort and a note about
// reinstalling it when no display can be had; say plainly what is wrong instead and end with
// the command line's error status.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (qtHandler != nullptr)
            qtHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    std::fputs("qrtool: 无法连接到图形界面，窗口不能打开 (no display could be reached, so the "
               "window cannot open).\n"
               "请在桌面会话中运行，或使用不需要显示的命令行：qrtool --help\n"
               "(run it in a desktop session, or use the command line, which needs none: "
               "qrtool --help)\n",
               stderr);
    std::_Exit(2);
}

// The files named after Qt took its own options, made absolute for a running copy with another
// working folder.
QStringList FilesToOpen()
{
    QStringList files;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString& argument : arguments)
        files.append(QFileInfo(argument).absoluteFilePath());
    return files;
}

} // namespace

// The window's part of the program: the executable runs this entry when the arguments ask for
// the window (none, Qt's own options, or pictures to open).
extern "C" __attribute__((visibility("default"))) int QrtoolRunWindow(int argc, char** argv)
{
    qtHandler = qInstallMessageHandler(NoDisplayHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
    CMainApp mainApp;
    return mainApp.InitInstance(FilesToOpen());
}
