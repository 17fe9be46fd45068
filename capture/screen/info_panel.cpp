/*
 * Lays out and paints the small text panel that follows the cursor, with the rectangle's corner
 * and size and the cursor's position. Drawing builds the rows first, measures them in the
 * painter's font, places the box by that size, and then paints the frame and text.
 */
#include "capture/screen/info_panel.h"

#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr int PanelGap = 3;    // between the cursor and the panel
constexpr int PanelMargin = 4; // between the frame and the text with its rim
// Must equal the number of strings InfoPanelRows returns: it sets the panel's height, and the
// drawing loop indexes the rows by it.
constexpr int RowCount = 6;
const QColor PanelOutline(147, 147, 147);

QString Pair(long a, long b)
{
    return QStringLiteral("(%1,%2)").arg(a).arg(b);
}

long Scaled(int v, qreal scale)
{
    return std::lround(v * scale);
}

} // namespace

QFont InfoPanelFont()
{
    QFont font = UiFont();
    font.setPointSize(9);
    return font;
}

QStringList InfoPanelRows(const TrackRect& outer, QPoint cursor, qreal scale)
{
    // Edges are scaled, not sizes, so the size is exactly the distance between the edges shown.
    const long left = Scaled(outer.left, scale);
    const long top = Scaled(outer.top, scale);
    // At scale 1.25, edges 2 and 4 become 3 and 5, so the size shown is 2; scaling the width 2
    // itself would round to 3.
    return {
        QStringLiteral("顶点位置"),
        Pair(left, top),
        QStringLiteral("矩形大小"),
        Pair(Scaled(outer.right, scale) - left, Scaled(outer.bottom, scale) - top),
        QStringLiteral("光标坐标"),
        Pair(Scaled(cursor.x(), scale), Scaled(cursor.y(), scale)),
    };
}

QSize InfoPanelSize(const QFontMetrics& metrics, const QStringList& rows)
{
    // The heading with two trailing spaces sets a minimum width, so short numbers don't shrink the
    // panel.
    int textWidth = metrics.horizontalAdvance(QStringLiteral("顶点位置  "));
    for (const QString& row : rows)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(row));
    return {textWidth + 2 * PanelMargin, RowCount * metrics.lineSpacing() + 2 * PanelMargin};
}

TrackRect InfoPanelRect(QPoint cursor, QSize panel, int screenWidth)
{
    TrackRect r;
    // Right of the cursor unless that would reach the screen's edge: with a width of 100 on a 1920
    // screen, a cursor at 1850 puts the panel at 1747 to 1847.
    if (cursor.x() + panel.width() >= screenWidth) {
        r.left = cursor.x() - PanelGap - panel.width();
        r.right = cursor.x() - PanelGap;
    } else {
        r.left = cursor.x() + PanelGap;
        r.right = cursor.x() + PanelGap + panel.width();
    }
    // Above the cursor by default, below it when there is no room: at height 90, a cursor at y 50
    // gives 53 to 143.
    if (cursor.y() - panel.height() <= 0) {
        r.top = cursor.y() + PanelGap;
        r.bottom = cursor.y() + PanelGap + panel.height();
    } else {
        r.top = cursor.y() - PanelGap - panel.height();
        r.bottom = cursor.y() - PanelGap;
    }
    return r;
}

void DrawInfoPanel(QPainter& painter, const TrackRect& outer, QPoint cursor, int screenWidth,
                   qreal scale)
{
    painter.save();
    // Set before the metrics are taken, since the panel's size and line height must come from the
    // font the text is drawn in.
    painter.setFont(InfoPanelFont());
    // Measured on the device drawn on, whose resolution may differ from the screen's.
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    const QStringList rows = InfoPanelRows(outer, cursor, scale);
    const TrackRect panel = InfoPanelRect(cursor, InfoPanelSize(metrics, rows), screenWidth);

    // A hollow one-pixel frame over the frozen picture.
    painter.setPen(Qt::NoPen);
    const QRect frame = panel.toQRect();
    painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 1), PanelOutline);
    painter.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), PanelOutline);
    painter.fillRect(QRect(frame.left(), frame.top(), 1, frame.height()), PanelOutline);
    painter.fillRect(QRect(frame.right(), frame.top(), 1, frame.height()), PanelOutline);

    painter.setBackgroundMode(Qt::TransparentMode);
    constexpr int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
    const int textWidth = frame.width() - 2 * PanelMargin;
    for (int k = 0; k < RowCount; ++k) {
        const QRect row(panel.left + PanelMargin, panel.top + PanelMargin + k * lineHeight,
                        textWidth, lineHeight);
        // Black text in a white rim stays readable over dark and light screens alike.
        painter.setPen(Qt::white);
        for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            painter.drawText(row.translated(offset), flags, rows[k]);
        painter.setPen(Qt::black);
        // Drawn last, so the black covers the middle of the four shifted white copies and leaves
        // only their rim.
        painter.drawText(row, flags, rows[k]);
    }
    painter.restore();
}
