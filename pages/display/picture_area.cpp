/*
 * Draws a picture held elsewhere, stretched over the inside of a sunken frame, with numbered
 * outlines on top. The setters store state and request a repaint; paintEvent then draws the
 * picture and the marks into the same contentsRect, which keeps the two aligned. The CDisplayImage
 * is borrowed through a pointer, so it must outlive its use here or be replaced with setPicture.
 */
#include "pages/display/picture_area.h"

#include "pages/display/display_image.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>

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
    // No test for an unchanged pointer, as the contents behind it may differ.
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
    // repaint() paints before it returns, while update() waits for the event loop.
    repaint();
}

void PictureArea::setMarks(std::vector<QPolygonF> outlines, QSize pictureSize, int highlighted)
{
    marks_ = std::move(outlines);
    marksSize_ = pictureSize;
    highlighted_ = highlighted;
    update();
}

void PictureArea::setHighlighted(int highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    update();
}

void PictureArea::drawMarks(QPainter& painter, const QRect& target) const
{
    if (marks_.empty() || marksSize_.isEmpty())
        return;
    // Points are scaled first and shifted second. For a 400×300 picture in a 200×150 area at (2,
    // 2), (100, 60) becomes (52, 32).
    QTransform toArea;
    toArea.translate(target.left(), target.top());
    toArea.scale(double(target.width()) / marksSize_.width(),
                 double(target.height()) / marksSize_.height());
    painter.setRenderHint(QPainter::Antialiasing);
    QFont numberFont = font();
    numberFont.setBold(true);
    painter.setFont(numberFont);
    const QFontMetrics metrics(numberFont);
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        // Skipped entries still use up their number, so the others keep theirs.
        if (marks_[i].size() < 3)
            continue;
        const bool chosen = int(i) == highlighted_;
        const QColor colour = chosen ? QColor(230, 40, 40) : QColor(20, 160, 60);
        const QPolygonF outline = toArea.map(marks_[i]);
        painter.setPen(QPen(colour, chosen ? 3.0 : 2.0));
        painter.setBrush(chosen ? QColor(230, 40, 40, 40) : QColor(Qt::transparent));
        painter.drawPolygon(outline);
        // The number in a filled box at the outline's top-left corner, inside the area.
        const QString number = QString::number(i + 1);
        const QRectF box(0, 0, metrics.horizontalAdvance(number) + 8, metrics.height() + 2);
        QPointF corner = outline.boundingRect().topLeft() - QPointF(0, box.height());
        // An outline at the top edge would put its box above the area; clamping moves it back
        // inside.
        corner.setX(std::clamp(corner.x(), double(target.left()), target.right() - box.width()));
        corner.setY(std::clamp(corner.y(), double(target.top()), target.bottom() - box.height()));
        const QRectF placed = box.translated(corner);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRect(placed);
        painter.setPen(Qt::white);
        painter.drawText(placed, Qt::AlignCenter, number);
    }
}

void PictureArea::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!shown_ || picture_ == nullptr)
        return;
    QPainter painter(this);
    // Outlines reaching past the picture must not paint over the frame.
    painter.setClipRect(contentsRect());
    picture_->DrawInto(painter, contentsRect());
    drawMarks(painter, contentsRect());
}
