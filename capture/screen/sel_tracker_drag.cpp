// The drag loop of CSelTracker: a nested event loop with the mouse grabbed by the owner.

#include "capture/screen/sel_tracker.h"

#include "capture/screen/screen_grabber.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// How often the loop checks that the owner still holds the grab when no event wakes it.
constexpr int GrabCheckIntervalMs = 100;

// Watches every event of the application while one drag runs. Events are not swallowed (the
// owner keeps its moves, paints and the button-up) except ESC, which belongs to the drag.
class DragWatcher : public QObject {
public:
    DragWatcher(CSelTracker& tracker, int hit, QWidget* window, QWidget* clipWindow, QPoint point,
                bool grabbed)
        : tracker_(tracker), hit_(hit), window_(window), clipWindow_(clipWindow), grabbed_(grabbed),
          saved_(tracker.rect), edges_(tracker.EdgesFor(hit)),
          offset_(point.x() - edges_.refX, point.y() - edges_.refY)
    {
    }

    // Runs the drag to its end; true when the rectangle changed.
    bool run()
    {
        QTimer grabCheck;
        QObject::connect(&grabCheck, &QTimer::timeout, [this] { checkGrab(); });
        grabCheck.start(GrabCheckIntervalMs);
        QCoreApplication::instance()->installEventFilter(this);
        loop_.exec();
        QCoreApplication::instance()->removeEventFilter(this);
        if (!moved_)
            tracker_.rect = saved_;
        return !(tracker_.rect == saved_);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (finished_ || !checkGrab())
            return false;
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool final = event->type() == QEvent::MouseButtonRelease;
            if (final && mouse->button() != Qt::LeftButton)
                return false;
            if (const QWidget* target = ownerWidget(receiver))
                step(target->mapTo(window_, mouse->position().toPoint()), final);
            return false;
        }
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
                ownerWidget(receiver))
                cancel();
            return false;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                cancel();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    // The owner or one of its children, as a widget; null for anything else (including the
    // owner's native window, which sees the same mouse events first).
    const QWidget* ownerWidget(QObject* receiver) const
    {
        if (!receiver->isWidgetType())
            return nullptr;
        auto* widget = static_cast<QWidget*>(receiver);
        return widget == window_ || window_->isAncestorOf(widget) ? widget : nullptr;
    }

    // Ends the drag when the owner is gone, hidden or no longer holds the grab it took; the
    // rectangle then stays as last tracked.
    bool checkGrab()
    {
        if (finished_)
            return false;
        if (!window_ || !window_->isVisible() || (grabbed_ && QWidget::mouseGrabber() != window_)) {
            finish();
            return false;
        }
        return true;
    }

    void step(QPoint position, bool final)
    {
        const TrackRect old = tracker_.rect;
        if (edges_.x)
            *edges_.x = position.x() - offset_.x();
        if (edges_.y)
            *edges_.y = position.y() - offset_.y();
        if (hit_ == HitInside) {
            // A moved rectangle keeps its exact signed size.
            tracker_.rect.right = tracker_.rect.left + saved_.width();
            tracker_.rect.bottom = tracker_.rect.top + saved_.height();
        }
        tracker_.EnforceMinimum(hit_);
        const bool changed = !(tracker_.rect == old);
        if (changed || final) {
            if (moved_)
                tracker_.ShowTrackRect(old, clipWindow_, window_);
            tracker_.OnRectChanged(old);
            if (!final)
                moved_ = true;
        }
        if (final) {
            finish();
            return;
        }
        if (changed)
            tracker_.ShowTrackRect(tracker_.rect, clipWindow_, window_);
    }

    void cancel()
    {
        tracker_.rect = saved_;
        finish();
    }

    void finish()
    {
        finished_ = true;
        loop_.quit();
    }

    CSelTracker& tracker_;
    const int hit_;
    QPointer<QWidget> window_;
    QWidget* clipWindow_;
    const bool grabbed_;
    const TrackRect saved_;
    const CSelTracker::Edges edges_;
    const QPoint offset_;
    QEventLoop loop_;
    bool moved_ = false;
    bool finished_ = false;
};

} // namespace

bool CSelTracker::TrackHit(int hit, QWidget* window, QPoint point, QWidget* clipWindow)
{
    if (!window || QWidget::mouseGrabber())
        return false;
    // Wayland lets only popups grab the pointer; there the drag relies on the owner covering
    // the screen (as the capture overlay does), which keeps the pointer's events its own.
    const bool grab = !QtOnWayland();
    if (grab)
        window->grabMouse();
    // Paint what is pending before the drag starts changing the rectangle.
    window->repaint();
    if (clipWindow)
        clipWindow->repaint();
    const QPointer<QWidget> owner(window);
    bool changed = false;
    {
        DragWatcher watcher(*this, hit, window, clipWindow, point, grab);
        changed = watcher.run();
    }
    if (owner && QWidget::mouseGrabber() == owner)
        owner->releaseMouse();
    return changed;
}
