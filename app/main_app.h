#pragma once

#include <QStringList>

// The application object: runs the start-up sequence and the main window.
class CMainApp {
public:
    // False when another copy is already running (it has been asked to show itself and to open
    // the pictures); true after the main window has closed. Pictures named are decoded on the
    // decode page, as "打开图片" does.
    bool InitInstance(const QStringList& pictures = {});
};
