/*
 * Grabs the primary screen through Qt and tells a Wayland session from others.
 */
#include "capture/screen/screen_grabber.h"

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

bool QtOnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool InWaylandSession()
{
    // Under XWayland Qt's platform is xcb, so the first test fails and the session's environment
    // variables decide.
    return QtOnWayland() || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
