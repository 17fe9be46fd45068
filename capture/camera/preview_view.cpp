#include "capture/camera/preview_view.h"

#include <QPainter>

PreviewView::PreviewView(QWidget* parent) : QWidget(parent) {}

void PreviewView::showFrame(const QImage& frame)
{
    frame_ = frame;
    // Every pixel is painted from now on: nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent, !frame_.isNull());
    update();
}

void PreviewView::paintEvent(QPaintEvent*)
{
    if (frame_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), frame_);
}
