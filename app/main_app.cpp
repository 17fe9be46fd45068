#include "main_app.h"

#include "data_interface.h"
#include "main_window.h"
#include "result_routing.h"
#include "single_instance.h"

#include "pages/history/history_store.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "platform/skin.h"
#include "platform/translations.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

// How long a later copy waits for the running one to answer before saying it does not.
constexpr int kShowRequestTimeoutMs = 3000;

void CentreOnScreen(QWidget* window)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen.center());
    window->move(frame.topLeft());
}

} // namespace

int CMainApp::InitInstance(const QStringList& pictures)
{
    // One name for the per-user data folder and the desktop entry, whatever the file is called.
    QCoreApplication::setApplicationName(QStringLiteral("qrtool"));
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.lanqiong.qrtool"));
    SkinH_Attach();
    LoadQtTranslations();

    SingleInstance guard;
    if (guard.Acquire() == SingleInstance::Role::Second) {
        if (!SingleInstance::RequestShow(SingleInstance::DefaultName(), kShowRequestTimeoutMs,
                                         SingleInstance::RuntimeFolder(), pictures))
            ShowMessage(nullptr, SingleInstance::NotAnsweringText(SingleInstance::RunningCopyPid()),
                        MessageIcon::Warning);
        return 0;
    }

    ComputeAppDir();
    InitDataInterface(); // failures only mean the interface has no socket

    // Other windows (the screen-capture overlay) come and go while the main window is hidden;
    // only closing the main window ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The history outlives the window, whose decodes may still hand records over as it closes.
    HistoryStore history(DefaultHistoryPath());
    RouteResults(&TheDataSender(), &history);
    MainWindow mainWindow(&history);
    guard.SetShowHandler([&mainWindow] {
        NotifyEvent request(NOTIFY_SHOW);
        QCoreApplication::sendEvent(&mainWindow, &request);
    });
    // Queued: a message about an unreadable picture must not hold up the other copy's answer.
    const auto openPictures = [&mainWindow](const QStringList& files) {
        QMetaObject::invokeMethod(
            &mainWindow, [&mainWindow, files] { mainWindow.OpenPictures(files); },
            Qt::QueuedConnection);
    };
    guard.SetOpenHandler(openPictures);
    CentreOnScreen(&mainWindow);
    mainWindow.show();
    if (!pictures.isEmpty())
        openPictures(pictures);
    const int status = QApplication::exec();
    StopRoutingResults();

    SkinH_Detach();
    return status;
}
