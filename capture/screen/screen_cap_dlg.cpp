#include "capture/screen/screen_cap_dlg.h"

#include "capture/screen/capture_cursors.h"
#include "capture/screen/desktop_screen_grabber.h"
#include "capture/screen/info_panel.h"
#include "capture/screen/screen_grabber.h"
#include "platform/window_title.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Rubber band: the selection starts this far right of and below the press point, so the
// outer rectangle, which the panel reports, begins at the press point itself.
constexpr int RubberBandInset = 4;

} // namespace

void CScreenCapDlg::Tracker::ShowTrackRect(const TrackRect&, QWidget*, QWidget*)
{
    owner_.RefreshOverlay();
}

CScreenCapDlg::CScreenCapDlg(ScreenGrabber& grabber, QWidget* parent)
    : CScreenCapDlg(grabber.GrabPrimaryScreen(), parent)
{
    liveGrabber_ = &grabber;
}

CScreenCapDlg::CScreenCapDlg(QImage frozenScreen, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      tracker_(*this), frozenScreen_(std::move(frozenScreen))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(WindowTitle());
    setWindowIcon(QIcon(QStringLiteral(":/capture/icon128.png")));
    tracker_.style = CSelTracker::StyleSolidLine | CSelTracker::StyleResizeOutside |
                     CSelTracker::StyleHandlesCentred;
    tracker_.rect = InitialSentinel;
    tracker_.SetColor(TrackerColor);
    tracker_.SetHaloColor(TrackerHaloColor);
    tracker_.SetCursors(LoadCaptureCursor(CursorSizeNs), LoadCaptureCursor(CursorSizeWe),
                        LoadCaptureCursor(CursorSizeNwse), LoadCaptureCursor(CursorSizeNesw),
                        LoadCaptureCursor(CursorMove));
    arrowCursor_ = LoadCaptureCursor(CursorArrow);
    setCursor(arrowCursor_);

    // Only the primary screen is frozen, covered and captured.
    QRect screenArea(QPoint(0, 0), frozenScreen_.deviceIndependentSize().toSize());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenArea = screen->geometry();
    screenWidth_ = screenArea.width();
    screenHeight_ = screenArea.height();
    setGeometry(screenArea);
    if (InWaylandSession()) {
        // A Wayland window cannot place itself, and a Wayland desktop may place an X11 one as it
        // likes; the compositor covers the screen with a full-screen one and says how large the
        // screen is, which Qt's idea of the screen need not match (GNOME at scale 2 tells Qt
        // of an output twice its size). The window's real size is taken when it arrives.
        setWindowState(windowState() | Qt::WindowFullScreen);
    } else {
        // On an X11 desktop full screen could move it to another screen, so there it keeps its
        // geometry.
        setFixedSize(screenArea.size());
    }

    tipPicture_ = new QLabel(this);
    tipPicture_->setObjectName(QString::number(IDC_TIP_PICTURE));
    tipPicture_->setPixmap(QPixmap(QStringLiteral(":/capture/tip_150.png")));
    tipPicture_->setFixedSize(175, 146);
    tipPicture_->move(0, 0);
    // Like a plain picture control, it lets the mouse through to the overlay.
    tipPicture_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Closing the overlay while the main window is hidden must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The frozen picture covers every pixel: no background to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CScreenCapDlg::~CScreenCapDlg() = default;

void CScreenCapDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitToWindow();
}

void CScreenCapDlg::FitToWindow()
{
    if (!InWaylandSession() || size().isEmpty())
        return;
    // The window covers the screen: its size is the screen's in the overlay's coordinates, and
    // the picture of that screen shows it pixel for pixel at the ratio of the two sizes.
    screenWidth_ = width();
    screenHeight_ = height();
    if (!frozenScreen_.isNull())
        frozenScreen_.setDevicePixelRatio(qreal(frozenScreen_.width()) / width());
}

void CScreenCapDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    activateWindow();
    setFocus();
}

QImage CScreenCapDlg::CaptureScreenRect(const TrackRect& rect, bool fromFrozen)
{
    if (rect.isEmpty())
        return {};
    const int x = std::max(rect.left, 0);
    const int y = std::max(rect.top, 0);
    const int w = std::min(rect.right, screenWidth_) - x;
    const int h = std::min(rect.bottom, screenHeight_) - y;
    if (w <= 0 || h <= 0)
        return {};
    const QImage source = fromFrozen     ? frozenScreen_
                          : liveGrabber_ ? liveGrabber_->GrabPrimaryScreen()
                                         : DesktopScreenGrabber().GrabPrimaryScreen();
    // Screen pixels may be finer than the overlay's coordinates on a scaled display: the edges
    // map to the nearest pixel edges, as the overlay drew them, and the region keeps every
    // device pixel between them.
    const qreal scale = source.devicePixelRatio();
    const auto edge = [scale](int v) { return int(std::lround(v * scale)); };
    const QRect device =
        QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + w) - 1, edge(y + h) - 1)) & source.rect();
    QImage part = device.isEmpty() ? QImage() : source.copy(device);
    if (part.isNull())
        return {}; // no picture of the screen: leave the clipboard as it is
    part.setDevicePixelRatio(1.0);
    if (fromFrozen) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setImage(part);
    }
    return part;
}

qreal CScreenCapDlg::ScreenScale() const
{
    return frozenScreen_.isNull() ? devicePixelRatioF() : frozenScreen_.devicePixelRatio();
}

void CScreenCapDlg::RefreshOverlay()
{
    QRegion dirty(rect());
    // The tip picture paints itself; leave its area alone while it is there.
    if (tipPicture_->isVisible())
        dirty -= tipPicture_->geometry();
    update(dirty);
}

void CScreenCapDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Where the screen could not be read there is no picture: select on a black screen.
    if (frozenScreen_.deviceIndependentSize().toSize() != size())
        painter.fillRect(rect(), Qt::black);
    painter.drawImage(QPoint(0, 0), frozenScreen_);
    if (showInfo_ && hasSelection_)
        DrawInfoPanel(painter, tracker_.OuterRect(), cursorPosition_, screenWidth_, ScreenScale());
    if (hasSelection_)
        tracker_.Draw(painter);
}

void CScreenCapDlg::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    cursorPosition_ = p;
    if (event->button() != Qt::LeftButton)
        return;
    if (tracker_.HitTest(p) < 0) {
        if (hasSelection_)
            return;
        pressPoint_ = p;
        rubberBanding_ = true;
        hasSelection_ = true;
        tracker_.rect = {p.x(), p.y(), p.x() + RubberBandInset, p.y() + RubberBandInset};
        showInfo_ = true;
        RefreshOverlay();
        return;
    }
    showInfo_ = true;
    RefreshOverlay();
    if (hasSelection_) {
        tracker_.Track(this, p, true);
        RefreshOverlay();
        UpdateCursor(cursorPosition_);
    }
}

void CScreenCapDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    cursorPosition_ = p;
    // A selection cleared with the right button mid-band stays cleared until the band ends.
    if (rubberBanding_ && hasSelection_) {
        tracker_.rect = {pressPoint_.x() + RubberBandInset, pressPoint_.y() + RubberBandInset,
                         p.x(), p.y()};
        RefreshOverlay();
    } else if (showInfo_ && hasSelection_) {
        RefreshOverlay(); // the panel follows the cursor
    }
    UpdateTipPicture(p);
    UpdateCursor(p);
}

void CScreenCapDlg::mouseReleaseEvent(QMouseEvent* event)
{
    cursorPosition_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        showInfo_ = false;
        rubberBanding_ = false;
        RefreshOverlay();
    } else if (event->button() == Qt::RightButton) {
        // The band, if one runs, goes on until the left button comes up.
        if (hasSelection_)
            ClearSelection(false);
        else
            CloseOverlay();
    }
    UpdateCursor(cursorPosition_);
}

void CScreenCapDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    cursorPosition_ = p;
    if (event->button() != Qt::LeftButton || !hasSelection_ || tracker_.HitTest(p) != HitInside)
        return;
    lastCapture_ = CaptureScreenRect(tracker_.rect.normalized(), true);
    captured_ = true;
    CloseOverlay();
}

void CScreenCapDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (hasSelection_)
            ClearSelection(true);
        else
            CloseOverlay();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break; // never closes the overlay
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CScreenCapDlg::ClearSelection(bool endRubberBand)
{
    hasSelection_ = false;
    if (endRubberBand)
        rubberBanding_ = false;
    tracker_.rect = ClearedSentinel;
    RefreshOverlay();
}

void CScreenCapDlg::CloseOverlay()
{
    done(QDialog::Rejected);
}

void CScreenCapDlg::UpdateCursor(QPoint position)
{
    if (rubberBanding_ || !hasSelection_ || !tracker_.ChooseCursor(this, position))
        setCursor(arrowCursor_);
}

void CScreenCapDlg::UpdateTipPicture(QPoint position)
{
    tipPicture_->setVisible(!tipPicture_->geometry().contains(position));
}
