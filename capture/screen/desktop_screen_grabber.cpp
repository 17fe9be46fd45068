#include "capture/screen/desktop_screen_grabber.h"

#include "capture/screen/portal_screen_grabber.h"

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
