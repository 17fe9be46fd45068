#pragma once

// The application-wide look: our style, palette and UI font. Attached as the very first step
// of start-up and detached after the main window has closed. Needs a QApplication.
void SkinH_Attach();
void SkinH_Detach();
