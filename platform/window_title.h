#pragma once

#include <QString>

// The program's window title: the main window's caption, the caption of every message box,
// and the name a second instance uses to find the first.
inline const char kWindowTitleUtf8[] = "岚穹--二维码工具";

inline QString WindowTitle()
{
    return QString::fromUtf8(kWindowTitleUtf8);
}
