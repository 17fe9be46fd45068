#include "capture/screen/screen_grabber.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace {

std::unique_ptr<ScreenGrabber>& Installed()
{
    static std::unique_ptr<ScreenGrabber> grabber;
    return grabber;
}

} // namespace

QImage QtScreenGrabber::GrabPrimaryScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Window 0 is the root window: the whole desktop of that screen.
    return screen->grabWindow(0).toImage();
}

bool QtOnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

ScreenGrabber& CurrentScreenGrabber()
{
    auto& grabber = Installed();
    if (!grabber)
        grabber = std::make_unique<QtScreenGrabber>();
    return *grabber;
}

void SetScreenGrabber(std::unique_ptr<ScreenGrabber> grabber)
{
    Installed() = std::move(grabber);
}
