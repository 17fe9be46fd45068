#include "capture/screen/screenshot_flow.h"

#include "capture/screen/desktop_screen_grabber.h"
#include "capture/screen/save_region.h"
#include "capture/screen/screen_cap_dlg.h"
#include "capture/screen/screen_grabber.h"
#include "platform/app_dir.h"
#include "platform/file_error.h"
#include "platform/message.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace {

// Back in front and active, as a window shown again is expected to be, where it was. A window
// that was never moved by the program is placed afresh by the window manager when shown again,
// often at a screen edge: naming its old place keeps it there. A Wayland client cannot place
// its windows; there the compositor decides.
void ShowMainWindow(QWidget* mainWindow, QPoint where)
{
    if (!mainWindow)
        return;
    if (!QtOnWayland())
        mainWindow->move(where);
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
}

} // namespace

ScreenshotHooks DefaultScreenshotHooks()
{
    ScreenshotHooks hooks;
    hooks.wait = [](int milliseconds) {
        // Events keep flowing so the hidden window really leaves the screen before it is frozen.
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.runOverlay = [](CScreenCapDlg& overlay) { overlay.exec(); };
    return hooks;
}

QImage RunScreenshotDecode(ScreenshotPage& page)
{
    DesktopScreenGrabber desktop;
    return RunScreenshotDecode(page, desktop);
}

QImage RunScreenshotDecode(ScreenshotPage& page, ScreenGrabber& grabber,
                           const ScreenshotHooks& given)
{
    ScreenshotHooks hooks = DefaultScreenshotHooks();
    if (given.wait)
        hooks.wait = given.wait;
    if (given.runOverlay)
        hooks.runOverlay = given.runOverlay;
    page.DisarmAutoDecode();
    QWidget* mainWindow = page.MainWindow();
    const QPoint mainWindowAt = mainWindow ? mainWindow->pos() : QPoint();
    if (mainWindow)
        mainWindow->hide();
    hooks.wait(HideSettleMs);

    const QImage screen = grabber.GrabPrimaryScreen();
    if (screen.isNull()) {
        // Where the desktop said why there is no picture, selecting on a black screen would
        // only puzzle: tell the user instead.
        const QString why = grabber.FailureText();
        if (!why.isEmpty()) {
            ShowMainWindow(mainWindow, mainWindowAt);
            ShowMessage(mainWindow, why, MessageIcon::Error);
            return {};
        }
    }
    CScreenCapDlg overlay(screen);
    hooks.runOverlay(overlay);
    ShowMainWindow(mainWindow, mainWindowAt);
    // The region is the overlay's own copy: what the clipboard holds may already be another
    // program's, and an unfocused Wayland client is not given it back at all. An empty
    // selection captures nothing.
    const QImage bitmap = overlay.captured() ? overlay.lastCapture() : QImage();
    const std::optional<BitmapInfo> info = MakeBitmapInfo(bitmap);
    if (!info)
        return {};
    const QString path = AppFile("/cs.bmp");
    const int error = SaveBitmapAndDecode(path, *info, bitmap);
    page.ShowPicture(bitmap);
    if (error != 0)
        ShowMessage(mainWindow,
                    WorkingFileNotWritten(QStringLiteral("cs.bmp"), error) +
                        QStringLiteral("\n\n截取的图像已照常解码，显示的是本次的图像和结果。"),
                    MessageIcon::Warning);
    return bitmap;
}
