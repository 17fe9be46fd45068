#pragma once

#include <QStringList>

// The application object: runs the start-up sequence and the main window.
class CMainApp {
public:
    // Runs the program and returns its exit status: the main loop's once the main window has
    // closed, or 0 when another copy is already running (it has been asked to show itself and to
    // open the pictures). Pictures named are decoded on the decode page, as "打开图片" does.
    int InitInstance(const QStringList& pictures = {});
};
