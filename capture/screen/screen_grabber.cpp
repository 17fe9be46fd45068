#include "capture/screen/screen_grabber.h"

#include "capture/screen/portal_screen_grabber.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

QImage QtScreenGrabber::GrabPrimaryScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Window 0 is the root window: the whole desktop of that screen.
    return screen->grabWindow(0).toImage();
}

QImage DesktopScreenGrabber::GrabPrimaryScreen()
{
    failure_.clear();
    // Under XWayland the X11 grab gives a black picture, not a null one: never try it there.
    if (!InWaylandSession()) {
        QImage screen = QtScreenGrabber().GrabPrimaryScreen();
        if (!screen.isNull())
            return screen;
    }
    PortalScreenGrabber portal;
    QImage screen = portal.GrabPrimaryScreen();
    failure_ = portal.FailureText();
    return screen;
}

bool QtOnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool InWaylandSession()
{
    return QtOnWayland() || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
