#include "skin.h"

#include "dialog_units.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace {

struct SavedLook {
    QString styleName;
    QPalette palette;
    QFont font;
};

std::optional<SavedLook>& Saved()
{
    static std::optional<SavedLook> saved;
    return saved;
}

QPalette SkinPalette()
{
    // A calm light-blue scheme; text stays black on white for legibility of Chinese glyphs.
    QPalette palette = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xEE, 0xF3, 0xFA));
    palette.setColor(QPalette::Button, QColor(0xE1, 0xEA, 0xF6));
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6E, 0xBA));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF8, 0xFC));
    return palette;
}

} // namespace

void SkinH_Attach()
{
    if (Saved())
        return;
    Saved() =
        SavedLook{QApplication::style()->name(), QApplication::palette(), QApplication::font()};
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(SkinPalette());
    QApplication::setFont(UiFont());
}

void SkinH_Detach()
{
    if (!Saved())
        return;
    if (QStyle* style = QStyleFactory::create(Saved()->styleName))
        QApplication::setStyle(style);
    QApplication::setPalette(Saved()->palette);
    QApplication::setFont(Saved()->font);
    Saved().reset();
}

void LimitDropDownRows(QComboBox* list, int rows)
{
    // The style's menu-like popup ignores the row limit; the plain list popup keeps it.
    list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    list->setMaxVisibleItems(rows);
}

void PutTitleOnFrame(QGroupBox* box)
{
    // The frame starts half a line down, and the title, on the window colour, interrupts it.
    box->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.6em; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; padding: 0 2px; background-color: palette(window); }"));
}
