#include "capture/camera/preview_view.h"

#include "capture/camera/video_frame_pixels.h"

#include <QPainter>

#include <utility>

PreviewView::PreviewView(QWidget* parent) : QWidget(parent) {}

void PreviewView::showFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    pending_ = frame;
    frameSize_ = frame.size();
    framePixelFormat_ = frame.pixelFormat();
    // Every pixel is painted from now on: nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    update();
}

void PreviewView::paintEvent(QPaintEvent*)
{
    if (pending_.isValid() || shown_.size() != size()) {
        if (pending_.isValid()) {
            shown_ = ScaledRgbOfVideoFrame(std::exchange(pending_, QVideoFrame()), size());
        } else if (!shown_.isNull()) {
            // Resized with no new frame: the last picture, stretched, until the next one.
            shown_ = shown_.scaled(size());
        }
    }
    if (shown_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, shown_);
}
