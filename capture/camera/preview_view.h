#pragma once

#include <QImage>
#include <QSize>
#include <QVideoFrame>
#include <QWidget>

// The live camera picture, painted by us from the frames the camera's video sink delivers and
// stretched to fill the widget, like every other picture in the program. Until the first frame
// it paints nothing, so the area under it shows through.
//
// A frame is kept as the camera delivered it and converted only when it is painted, at the
// widget's size (ScaledRgbOfVideoFrame): frames that arrive between two paints cost nothing,
// and a shown frame costs one conversion of the pixels on screen, not of the camera's.
class PreviewView : public QWidget {
public:
    explicit PreviewView(QWidget* parent = nullptr);

    // Takes the newest frame; it replaces one not painted yet.
    void showFrame(const QVideoFrame& frame);

    // The size and pixel format of the newest frame (an empty size before the first).
    QSize frameSize() const { return frameSize_; }
    QVideoFrameFormat::PixelFormat framePixelFormat() const { return framePixelFormat_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Not painted yet; released once painted, so the camera's buffer goes back at once.
    QVideoFrame pending_;
    // What was painted last, at the widget's size, for paints without a new frame.
    QImage shown_;
    QSize frameSize_;
    QVideoFrameFormat::PixelFormat framePixelFormat_ = QVideoFrameFormat::Format_Invalid;
};
