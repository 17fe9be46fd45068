#pragma once

#include "platform/dialog_units.h"

#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Builders for the controls of a page laid out from its dialog template. Positions and sizes
// are in dialog units; a control with an id gets the decimal id as its objectName.

void SetControlId(QWidget* control, int id);

// Any control made from its parent alone, with its id and template rectangle.
template <typename Control>
Control* AddControl(QWidget* page, const DialogUnits& units, int id, int left, int top, int width,
                    int height)
{
    auto* control = new Control(page);
    SetControlId(control, id);
    units.place(control, left, top, width, height);
    return control;
}

QGroupBox* AddGroupBox(QWidget* page, const DialogUnits& units, const QString& title, int left,
                       int top, int width, int height);
QLabel* AddLabel(QWidget* page, const DialogUnits& units, const QString& text, int left, int top,
                 int width, int height, int id = 0);
// A drop-down list; the template's height is that of the opened list, so the closed box takes
// the height the style needs.
QComboBox* AddDropDown(QWidget* page, const DialogUnits& units, int id, int left, int top,
                       int width);
QLineEdit* AddLineEdit(QWidget* page, const DialogUnits& units, int id, const QString& text,
                       int left, int top, int width, int height);
// A multi-line box with both scroll bars and no word wrap; Enter inserts a line break.
QPlainTextEdit* AddTextBox(QWidget* page, const DialogUnits& units, int id, int left, int top,
                           int width, int height);
QPushButton* AddButton(QWidget* page, const DialogUnits& units, int id, const QString& text,
                       int left, int top, int width, int height);
