/*
 * Draws a link and opens its target on a left click within the text. The first paint fixes the
 * font, measuring needs that font, and hit testing needs the measured extent, so nothing is
 * clickable before the control has been painted.
 */
#include "link_static.h"

#include "platform/desktop.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

CLinkStatic::CLinkStatic(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    // Moves must arrive without a button held, so the cursor can follow the text's extent.
    setMouseTracking(true);
}

// Runs its measurement once and keeps the result, which holds because neither the text nor the
// font changes afterwards. Before the first paint it returns without marking the extent ready, so
// a later call tries again.
void CLinkStatic::Measure()
{
    if (extentReady_ || !fontReady_)
        return;
    const QFontMetrics metrics(underlineFont_);
    textWidth_ = metrics.horizontalAdvance(text_);
    textHeight_ = metrics.height();
    extentReady_ = true;
}

// The far edges are excluded: a text 80 wide accepts x from 0 to 79. The origin is the control's
// top left corner, where paintEvent draws the text.
bool CLinkStatic::HitTest(const QPoint& point) const
{
    return extentReady_ && point.x() >= 0 && point.x() < textWidth_ && point.y() >= 0 &&
           point.y() < textHeight_;
}

void CLinkStatic::paintEvent(QPaintEvent*)
{
    // Taken from the parent at the first paint only, so a later change of the parent's font is not
    // followed.
    if (!fontReady_ && parentWidget()) {
        underlineFont_ = parentWidget()->font();
        underlineFont_.setUnderline(true);
        fontReady_ = true;
    }
    QPainter painter(this);
    if (fontReady_)
        painter.setFont(underlineFont_);
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
}

void CLinkStatic::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracking_) {
        // The first move only starts tracking; the leave event ends it.
        tracking_ = true;
    } else {
        Measure();
        setCursor(HitTest(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(event);
}

void CLinkStatic::leaveEvent(QEvent* event)
{
    tracking_ = false;
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void CLinkStatic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Measured here too, since a click can arrive before the second mouse move has done it.
        Measure();
        if (HitTest(event->position().toPoint()))
            OpenWithDesktop(target_);
    }
    QWidget::mousePressEvent(event);
}
