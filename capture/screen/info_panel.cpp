#include "capture/screen/info_panel.h"

#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace {

constexpr int PanelGap = 3; // between the cursor and the panel
constexpr int RowCount = 6;
constexpr int RowIndent = 2; // first row below the panel's top
const QColor PanelOutline(147, 147, 147);

QString Pair(int a, int b)
{
    return QStringLiteral("(%1,%2)").arg(a).arg(b);
}

} // namespace

QFont InfoPanelFont()
{
    QFont font = UiFont();
    font.setPointSize(9);
    return font;
}

int InfoPanelLineHeight()
{
    return QFontMetrics(InfoPanelFont()).lineSpacing();
}

int InfoPanelTextWidth()
{
    // The widest label and two blanks.
    return QFontMetrics(InfoPanelFont()).horizontalAdvance(QStringLiteral("顶点位置  "));
}

TrackRect InfoPanelRect(QPoint cursor, int textWidth, int lineHeight, int screenWidth)
{
    TrackRect r;
    if (cursor.x() + textWidth >= screenWidth) {
        r.left = cursor.x() - PanelGap - textWidth;
        r.right = cursor.x() - PanelGap;
    } else {
        r.left = cursor.x() + PanelGap;
        r.right = cursor.x() + PanelGap + textWidth;
    }
    const int height = RowCount * lineHeight;
    if (cursor.y() - height <= 0) {
        r.top = cursor.y() + PanelGap;
        r.bottom = cursor.y() + PanelGap + height;
    } else {
        r.top = cursor.y() - PanelGap - height;
        r.bottom = cursor.y() - PanelGap;
    }
    return r;
}

void DrawInfoPanel(QPainter& painter, const TrackRect& outer, QPoint cursor, int screenWidth)
{
    painter.save();
    painter.setFont(InfoPanelFont());
    // Measured on the device drawn on, whose resolution may differ from the screen's.
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    const QString rows[RowCount] = {
        QStringLiteral("顶点位置"), Pair(outer.left, outer.top),
        QStringLiteral("矩形大小"), Pair(outer.width(), outer.height()),
        QStringLiteral("光标坐标"), Pair(cursor.x(), cursor.y()),
    };
    // Wide enough for the labels with two blanks; with this font long numbers can be wider.
    int textWidth = metrics.horizontalAdvance(QStringLiteral("顶点位置  "));
    for (const QString& row : rows)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(row) + 4);
    const TrackRect panel = InfoPanelRect(cursor, textWidth, lineHeight, screenWidth);

    // A hollow one-pixel frame over the frozen picture.
    painter.setPen(Qt::NoPen);
    const QRect frame = panel.toQRect();
    painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 1), PanelOutline);
    painter.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), PanelOutline);
    painter.fillRect(QRect(frame.left(), frame.top(), 1, frame.height()), PanelOutline);
    painter.fillRect(QRect(frame.right(), frame.top(), 1, frame.height()), PanelOutline);

    painter.setBackgroundMode(Qt::TransparentMode);
    constexpr int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
    for (int k = 0; k < RowCount; ++k) {
        const QRect row(panel.left, panel.top + RowIndent + k * lineHeight, textWidth, lineHeight);
        // Black text in a white rim stays readable over dark and light screens alike.
        painter.setPen(Qt::white);
        for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            painter.drawText(row.translated(offset), flags, rows[k]);
        painter.setPen(Qt::black);
        painter.drawText(row, flags, rows[k]);
    }
    painter.restore();
}
