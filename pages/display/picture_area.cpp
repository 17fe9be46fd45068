#include "pages/display/picture_area.h"

#include "pages/display/display_image.h"

#include <QPainter>

PictureArea::PictureArea(QWidget* parent) : PictureArea(nullptr, parent) {}

PictureArea::PictureArea(const CDisplayImage* picture, QWidget* parent)
    : QFrame(parent), picture_(picture)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
}

void PictureArea::setPicture(const CDisplayImage* picture)
{
    picture_ = picture;
    update();
}

void PictureArea::setPictureShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    update();
}

void PictureArea::redrawNow()
{
    repaint();
}

void PictureArea::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!shown_ || picture_ == nullptr)
        return;
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    picture_->DrawInto(painter, contentsRect());
}
