/*
 * Measures a font once in the constructor, then scales template units by the two stored base
 * sizes, rounding to the nearest pixel.
 */
#include "dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

QFont UiFont()
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(10);
    return font;
}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average width of the 52 Latin letters, as the dialog manager measures it.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Halving the per-26 average after adding 1 rounds to nearest: an advance of 390 gives 15,
    // then 8, for a true average of 7.5.
    baseWidth_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    baseHeight_ = metrics.height();
}

int DialogUnits::x(int units) const
{
    // Adding half the divisor rounds to nearest: 5 units at base 7 give 37 / 4 = 9.
    return (units * baseWidth_ + 2) / 4;
}

int DialogUnits::y(int units) const
{
    return (units * baseHeight_ + 4) / 8;
}

QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return QRect(x(left), y(top), x(width), y(height));
}

QSize DialogUnits::size(int width, int height) const
{
    return QSize(x(width), y(height));
}

void DialogUnits::place(QWidget* widget, int left, int top, int width, int height) const
{
    widget->setGeometry(rect(left, top, width, height));
}
