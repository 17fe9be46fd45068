#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

// The font every page is laid out and drawn with: a CJK font present on Debian, 10 pt.
QFont UiFont();

// Converts dialog-template units to pixels from a font's metrics, the way dialog templates are
// laid out: a horizontal unit is a quarter of the average character width, a vertical unit an
// eighth of the character height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font = UiFont());

    int x(int units) const;
    int y(int units) const;
    QRect rect(int left, int top, int width, int height) const;
    QSize size(int width, int height) const;

    // Moves and sizes a child widget to a template position.
    void place(QWidget* widget, int left, int top, int width, int height) const;

private:
    int baseWidth_;
    int baseHeight_;
};
