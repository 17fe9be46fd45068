#pragma once

#include "capture/screen/sel_tracker.h"

#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QPoint>

class QLabel;
class ScreenGrabber;

// The screen-capture overlay: freezes the primary screen when constructed, covers it with a
// frameless topmost window showing that still picture, and lets the user drag a selection,
// adjust it with the tracker's handles and double-click inside it to capture it. A capture
// puts the selected part of the frozen picture on the clipboard and keeps it (lastCapture). The
// right button and ESC clear the selection, or close the overlay when there is none.
class CScreenCapDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 141;
    static constexpr int IDC_TIP_PICTURE = 1039;
    static constexpr int TipBitmap = 150;
    static inline const QColor TrackerColor{10, 100, 130};
    // Drawn beside the outline so that it shows on dark pictures too.
    static inline const QColor TrackerHaloColor{255, 255, 255};
    // The tracker's rectangle while nothing is selected.
    static constexpr TrackRect InitialSentinel{-1, -2, -3, -4};
    static constexpr TrackRect ClearedSentinel{-1, -1, -1, -1};

    // Freezes the screen as grabber gives it; grabber also serves live captures and must
    // outlive the overlay.
    explicit CScreenCapDlg(ScreenGrabber& grabber, QWidget* parent = nullptr);
    // Shows the given picture of the primary screen (its device pixel ratio says how many of
    // its pixels make one of the overlay's); a null one leaves the overlay black. Live
    // captures take the desktop's screen.
    explicit CScreenCapDlg(QImage frozenScreen, QWidget* parent = nullptr);
    ~CScreenCapDlg() override;

    // Copies rect (the overlay's coordinates, clipped to the screen) from the frozen picture,
    // which also puts it on the clipboard, or from the live screen, at the picture's full
    // resolution. Null when rect is empty.
    QImage CaptureScreenRect(const TrackRect& rect, bool fromFrozen);

    // Repaints everything but the area of the tip picture while it is shown.
    void RefreshOverlay();

    // State, for the screenshot flow and for tests.
    const CSelTracker& tracker() const { return tracker_; }
    bool hasSelection() const { return hasSelection_; }
    bool rubberBanding() const { return rubberBanding_; }
    bool showInfo() const { return showInfo_; }
    const QImage& frozenScreen() const { return frozenScreen_; }
    QLabel* tipPicture() const { return tipPicture_; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    // Screen pixels per overlay coordinate.
    qreal ScreenScale() const;
    // The picture the last capture put on the clipboard; null when it captured nothing.
    const QImage& lastCapture() const { return lastCapture_; }
    // Whether a double-click inside the selection captured it (an empty selection captures a
    // null picture).
    bool captured() const { return captured_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The selection; its repaint hook refreshes the overlay.
    class Tracker : public CSelTracker {
    public:
        explicit Tracker(CScreenCapDlg& owner) : owner_(owner) {}
        void ShowTrackRect(const TrackRect& shown, QWidget* clipWindow, QWidget* window) override;

    private:
        CScreenCapDlg& owner_;
    };

    // In a Wayland session the compositor sizes the full-screen window: the screen's size and
    // the frozen picture's scale follow the window's size.
    void FitToWindow();
    void ClearSelection(bool endRubberBand);
    void CloseOverlay();
    void UpdateCursor(QPoint position);
    void UpdateTipPicture(QPoint position);

    Tracker tracker_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    QImage frozenScreen_;
    ScreenGrabber* liveGrabber_ = nullptr; // live captures; the desktop's screen when null
    QImage lastCapture_;
    bool captured_ = false;
    bool hasSelection_ = false;
    bool rubberBanding_ = false;
    bool showInfo_ = false;
    QPoint pressPoint_;
    QPoint cursorPosition_; // the last position the mouse was seen at
    QLabel* tipPicture_ = nullptr;
    QCursor arrowCursor_;
};
