#pragma once

#include <QImage>
#include <QString>

#include <functional>

class CScreenCapDlg;
class QWidget;
class ScreenGrabber;

// What the screenshot decode needs of the decode page.
class ScreenshotPage {
public:
    virtual ~ScreenshotPage() = default;
    // Unticks "自动解码" through its own handler, which ends timed grabs.
    virtual void DisarmAutoDecode() = 0;
    // The program's main window, hidden while the screen is taken.
    virtual QWidget* MainWindow() = 0;
    // Shows the captured picture in the page's picture area and keeps it shown.
    virtual void ShowPicture(const QImage& picture) = 0;
};

// The pause before the screen is frozen and the overlay's modal run, given to the flow so that a
// test can drive it. An empty member stands for the real one.
struct ScreenshotHooks {
    std::function<void(int milliseconds)> wait;
    std::function<void(CScreenCapDlg& overlay)> runOverlay;
};

// How long the flow waits after hiding the main window, so that it has left the screen.
inline constexpr int HideSettleMs = 500;

// The real ones: wait while the window system catches up (no user input is taken meanwhile),
// and run the overlay modally.
ScreenshotHooks DefaultScreenshotHooks();
// The screen-region decode: hide the program, freeze the screen (as grabber gives it) under the
// overlay, and when the user captured a region, write it to AppDir()/cs.bmp, decode it and
// show it on the page. The picture shown and decoded is the one in memory; the file is never
// read back. Where it cannot be written the region is still decoded and shown, and the user is
// told why the file was not written and in which folder. Cancelling leaves the file, the clipboard
// and the page's picture as they were. When the screen cannot be taken and the grabber says why,
// the program comes back with that message. Returns the region captured, null when none was.
QImage RunScreenshotDecode(ScreenshotPage& page, ScreenGrabber& grabber,
                           const ScreenshotHooks& hooks = {});

// The same on the desktop's own screen with the real pause and overlay run.
QImage RunScreenshotDecode(ScreenshotPage& page);
