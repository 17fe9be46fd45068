#pragma once

#include <QImage>
#include <QString>

#include <memory>

// Where the capture overlay gets its picture of the primary screen from.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The whole primary screen, in its own pixels, with the screen's device pixel ratio; a null
    // image when it cannot be taken.
    virtual QImage GrabPrimaryScreen() = 0;
    // Why the last grab gave no picture, for the user, with what to install or allow; empty
    // when there is nothing to tell (the overlay then selects on a black screen).
    virtual QString FailureText() const { return {}; }
};

// Takes the real screen through the X11 window system (on Wayland it gives nothing or black).
class QtScreenGrabber : public ScreenGrabber {
public:
    QImage GrabPrimaryScreen() override;
};

// Hands over a given picture, for tests and for places where the screen cannot be read.
class ImageScreenGrabber : public ScreenGrabber {
public:
    explicit ImageScreenGrabber(QImage image) : image_(std::move(image)) {}
    QImage GrabPrimaryScreen() override { return image_; }

private:
    QImage image_;
};

// Qt draws this program's windows as a native Wayland client, where windows cannot place
// themselves or grab the pointer.
bool QtOnWayland();
// The desktop is a Wayland session, whether Qt runs there natively or through XWayland.
bool InWaylandSession();
