#pragma once

// The application object: runs the start-up sequence and the main window.
class CMainApp {
public:
    // False when another copy is already running (it has been asked to show itself); true
    // after the main window has closed.
    bool InitInstance();
};
