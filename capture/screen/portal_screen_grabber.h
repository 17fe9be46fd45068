#pragma once

#include "capture/screen/screen_grabber.h"

#include <QString>

// Takes the screen through the desktop's screenshot portal (org.freedesktop.portal.Screenshot
// on the session bus), the one way a Wayland client may read the screen: one still picture of
// the whole desktop, without a dialog, read from the file the portal names and then removed.
class PortalScreenGrabber : public ScreenGrabber {
public:
    enum class Outcome { Taken, Refused, Failed, NoPortal, TimedOut };

    // How long the portal may take to answer before the grab is given up; generous, since a
    // desktop may ask the user first.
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

// The primary screen's part of a picture of the whole desktop, whose size tells how many of
// its pixels make one of Qt's coordinates; that ratio becomes the part's device pixel ratio.
QImage PrimaryScreenPart(const QImage& desktop);
