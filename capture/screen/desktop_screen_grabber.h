#pragma once

#include "capture/screen/screen_grabber.h"

// The real screen on any desktop: through the window system on X11, through the screenshot
// portal in a Wayland session or when the window system gives no picture.
class DesktopScreenGrabber : public ScreenGrabber {
public:
    QImage GrabPrimaryScreen() override;
    QString FailureText() const override { return failure_; }

private:
    QString failure_;
};
