#pragma once

#include <QString>

#include <functional>

class CScreenCapDlg;
class QWidget;

// What the screenshot decode needs of the decode page.
class ScreenshotPage {
public:
    virtual ~ScreenshotPage() = default;
    // Unticks "自动解码" through its own handler, which ends timed grabs.
    virtual void DisarmAutoDecode() = 0;
    // The program's main window, hidden while the screen is taken.
    virtual QWidget* MainWindow() = 0;
    // Loads the picture file into the page's picture area and keeps it shown.
    virtual void ShowPictureFile(const QString& path) = 0;
};

// The pause before the screen is frozen and the overlay's modal run, replaceable so that a test
// can drive the flow.
struct ScreenshotHooks {
    std::function<void(int milliseconds)> wait;
    std::function<void(CScreenCapDlg& overlay)> runOverlay;
};

// How long the flow waits after hiding the main window, so that it has left the screen.
inline constexpr int HideSettleMs = 500;

// The real ones: wait while the window system catches up (no user input is taken meanwhile),
// and run the overlay modally.
ScreenshotHooks DefaultScreenshotHooks();
// The hooks the flow uses; SetScreenshotHooks with empty members restores the defaults.
const ScreenshotHooks& CurrentScreenshotHooks();
void SetScreenshotHooks(ScreenshotHooks hooks);

// The screen-region decode: hide the program, freeze the screen under the overlay, and when the
// user captured a region, write it to AppDir()/cs.bmp, decode it and show it on the page.
// Cancelling leaves the file, the clipboard and the page's picture as they were. When the
// screen cannot be taken and the grabber says why, the program comes back with that message.
void RunScreenshotDecode(ScreenshotPage& page);
