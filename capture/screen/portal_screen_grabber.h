#pragma once

#include "capture/screen/screen_grabber.h"

#include <QString>

// Takes the screen through the desktop's screenshot portal (org.freedesktop.portal.Screenshot
// on the session bus), the one way a Wayland client may read the screen: one still picture of
// the whole desktop, read from the file the portal names and then removed. The desktop may
// first ask the user (GNOME does, once) and may refuse.
class PortalScreenGrabber : public ScreenGrabber {
public:
    enum class Outcome { Taken, Refused, Failed, NoPortal, TimedOut };

    // How long the portal may take to answer once it has taken the request, before the grab is
    // given up. GNOME's portal gives up on a permission dialog nobody answers after 25 s without
    // ever answering us, so the wait outlasts that and the user is told about the dialog.
    static constexpr int DefaultTimeoutMs = 30000;

    explicit PortalScreenGrabber(int timeoutMs = DefaultTimeoutMs) : timeoutMs_(timeoutMs) {}

    // Waits for the portal's answer in a local event loop that takes no user input.
    QImage GrabPrimaryScreen() override;
    QString FailureText() const override;

    Outcome lastOutcome() const { return outcome_; }

private:
    int timeoutMs_;
    Outcome outcome_ = Outcome::Taken;
};

// The desktop is GNOME, whose portal asks the user once and keeps the answer for every program
// that is not sandboxed in its permission store (table "screenshot", entry "screenshot").
bool OnGnome();
// Forgets that stored answer, so that GNOME asks again at the next screenshot.
inline constexpr char GnomeResetCommand[] =
    "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore "
    "--object-path /org/freedesktop/impl/portal/PermissionStore "
    "--method org.freedesktop.impl.portal.PermissionStore.DeletePermission "
    "screenshot screenshot ''";

// The primary screen's part of a picture of the whole desktop, whose size tells how many of
// its pixels make one of Qt's coordinates; that ratio becomes the part's device pixel ratio.
QImage PrimaryScreenPart(const QImage& desktop);
