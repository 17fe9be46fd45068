#include "capture/screen/info_panel.h"

#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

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
    const QFont font = InfoPanelFont();
    const int lineHeight = InfoPanelLineHeight();
    const int textWidth = InfoPanelTextWidth();
    const TrackRect panel = InfoPanelRect(cursor, textWidth, lineHeight, screenWidth);

    // A hollow one-pixel frame over the frozen picture.
    painter.setPen(Qt::NoPen);
    const QRect frame = panel.toQRect();
    painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 1), PanelOutline);
    painter.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), PanelOutline);
    painter.fillRect(QRect(frame.left(), frame.top(), 1, frame.height()), PanelOutline);
    painter.fillRect(QRect(frame.right(), frame.top(), 1, frame.height()), PanelOutline);

    const QString rows[RowCount] = {
        QStringLiteral("顶点位置"), Pair(outer.left, outer.top),
        QStringLiteral("矩形大小"), Pair(outer.width(), outer.height()),
        QStringLiteral("光标坐标"), Pair(cursor.x(), cursor.y()),
    };
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (int k = 0; k < RowCount; ++k) {
        const QRect row(panel.left, panel.top + RowIndent + k * lineHeight, textWidth, lineHeight);
        painter.drawText(row, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, rows[k]);
    }
    painter.restore();
}
