#pragma once

#include <QImage>

#include <memory>

// Where the capture overlay gets its picture of the primary screen from.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The whole primary screen, in its own pixels; a null image when it cannot be taken.
    virtual QImage GrabPrimaryScreen() = 0;
};

// Takes the real screen through the window system.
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

// The grabber every new overlay uses: the real one unless a test put another in place.
ScreenGrabber& CurrentScreenGrabber();
// Replaces it; null restores the real one.
void SetScreenGrabber(std::unique_ptr<ScreenGrabber> grabber);
