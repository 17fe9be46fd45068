#pragma once

// The application-wide look: our style, palette and UI font. Attached as the very first step
// of start-up and detached after the main window has closed. Needs a QApplication.
void SkinH_Attach();
void SkinH_Detach();

class QComboBox;
class QGroupBox;

// A drop-down list that opens as a scrolling list of at most `rows` rows below the box, instead
// of the style's menu of every entry (41 versions would be taller than the screen).
void LimitDropDownRows(QComboBox* list, int rows);

// A group box drawn the desktop way: the title sits on the frame's top line, not above it.
void PutTitleOnFrame(QGroupBox* box);
