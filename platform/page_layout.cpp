/*
 * Creates the child widgets of a page at positions given in dialog units, which the DialogUnits
 * passed in turns into widget geometry. Line edits, text boxes and buttons go through AddControl;
 * group boxes, labels and drop-downs are built separately because their title, optional id or
 * height needs its own handling. Each widget has the page as its parent, so the page deletes it
 * and the returned pointer must not be used after that.
 */
#include "platform/page_layout.h"

#include "platform/skin.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Rows a drop-down shows before it scrolls.
constexpr int kDropDownRows = 15;

} // namespace

void SetControlId(QWidget* control, int id)
{
    control->setObjectName(QString::number(id));
}

QGroupBox* AddGroupBox(QWidget* page, const DialogUnits& units, const QString& title, int left,
                       int top, int width, int height)
{
    auto* box = new QGroupBox(title, page);
    units.place(box, left, top, width, height);
    box->lower(); // a frame only: the controls it surrounds are siblings above it
    PutTitleOnFrame(box);
    return box;
}

QLabel* AddLabel(QWidget* page, const DialogUnits& units, const QString& text, int left, int top,
                 int width, int height, int id)
{
    auto* label = new QLabel(text, page);
    // Without this, QLabel guesses the format, and text that looks like HTML would be shown as
    // markup.
    label->setTextFormat(Qt::PlainText);
    // Id 0 means no id: the label keeps an empty objectName.
    if (id != 0)
        SetControlId(label, id);
    units.place(label, left, top, width, height);
    return label;
}

QComboBox* AddDropDown(QWidget* page, const DialogUnits& units, int id, int left, int top,
                       int width)
{
    auto* list = new QComboBox(page);
    SetControlId(list, id);
    LimitDropDownRows(list, kDropDownRows);
    // The 12 units are only a minimum: if they come to 18 pixels and the style asks for 20, the
    // box gets 20.
    const QRect area = units.rect(left, top, width, 12);
    list->setGeometry(area.x(), area.y(), area.width(),
                      qMax(area.height(), list->sizeHint().height()));
    return list;
}

QLineEdit* AddLineEdit(QWidget* page, const DialogUnits& units, int id, const QString& text,
                       int left, int top, int width, int height)
{
    auto* edit = AddControl<QLineEdit>(page, units, id, left, top, width, height);
    edit->setText(text);
    return edit;
}

QPlainTextEdit* AddTextBox(QWidget* page, const DialogUnits& units, int id, int left, int top,
                           int width, int height)
{
    auto* box = AddControl<QPlainTextEdit>(page, units, id, left, top, width, height);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of being typed into the text.
    box->setTabChangesFocus(true);
    return box;
}

QPushButton* AddButton(QWidget* page, const DialogUnits& units, int id, const QString& text,
                       int left, int top, int width, int height)
{
    auto* button = AddControl<QPushButton>(page, units, id, left, top, width, height);
    button->setText(text);
    return button;
}
