// The tracker's drag loop driven by synthetic mouse and key input on a real (offscreen) window.

#include "capture/screen/sel_tracker.h"
#include "tests/capture/screen/mouse_input.h"
#include "tests/capture/screen/track_rect_testing.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The owner of a drag; counts what reaches it while the tracker's loop runs.
class Owner : public QWidget {
public:
    Owner() { resize(400, 300); }
    int moves = 0;
    int leftReleases = 0;

protected:
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            ++leftReleases;
    }
};

// Records every rectangle the drag passes through.
class RecordingTracker : public CSelTracker {
public:
    // Grows by one entry for each OnRectChanged call and is emptied in init, so its size tells how
    // many changes one test produced.
    std::vector<TrackRect> seen;
    // The argument is ignored: what gets stored is the tracker's own rect as it stands at the
    // moment of the call.
    void OnRectChanged(const TrackRect&) override { seen.push_back(rect); }
};

// Runs the given input once the drag's loop is running.
void WhileTracking(std::function<void()> input)
{
    // A zero timer fires only when an event loop next runs, and here that is the loop inside
    // Track. So this must be called before Track, which blocks until the drag ends, and whatever
    // the input captures by reference must live until Track returns.
    QTimer::singleShot(0, std::move(input));
}

} // namespace

class SelTrackerDragTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so a row never
    // sees the counters or the rectangle of the one before it.
    void init()
    {
        owner = new Owner;
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner));
        // A selection 100 wide and 50 high. The tracker is a member shared by the tests, so its
        // rectangle has to be put back here after a drag has changed it.
        tracker.rect = {100, 100, 200, 150};
        tracker.seen.clear();
    }
    void cleanup()
    {
        // A failed check returns from the test at once and can leave a grab behind. It is dropped
        // here because Track refuses to start while another widget holds one.
        if (QWidget::mouseGrabber())
            QWidget::mouseGrabber()->releaseMouse();
        delete owner;
    }

    void cornerDraggedPastTheOppositeCornerInverts()
    {
        WhileTracking([this] {
            // From the bottom-right corner at (200, 150) the sizes asked for are 50 x 20, 4 x 3,
            // -1 x -2 and -40 x -50. The middle two are under the minimum of 8 and fall on either
            // side of the inversion.
            for (QPoint p : {QPoint(150, 120), QPoint(104, 103), QPoint(99, 98), QPoint(60, 50)})
                LeftDrag(owner, p);
            LeftRelease(owner, {60, 50});
        });
        QVERIFY(tracker.Track(owner, {200, 150}, true));
        // Left and top stay at 100 while right and bottom follow the cursor to 60 and 50, so the
        // stored rectangle ends with width -40 and height -50 and is not normalised.
        QCOMPARE(tracker.rect, (TrackRect{100, 100, 60, 50}));
        QVERIFY(!tracker.seen.empty());
        for (const TrackRect& r : tracker.seen) {
            // Sizes are negative once the rectangle is inverted, hence the absolute values. The 4
            // x 3 position must never be reported as it is.
            QVERIFY2(std::abs(r.width()) >= 8 && std::abs(r.height()) >= 8,
                     qPrintable(QStringLiteral("%1 x %2").arg(r.width()).arg(r.height())));
        }
        // The corner under the cursor is still the dragged one; it now looks like a top-left.
        QCOMPARE(tracker.HitTest({60, 50}), int(HitBottomRight));
        QCOMPARE(tracker.MirrorHit(HitBottomRight), int(HitTopLeft));
        // The owner saw the moves and the button-up of the drag.
        QCOMPARE(owner->moves, 4);
        QCOMPARE(owner->leftReleases, 1);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

    void cancelRestoresTheRectangle_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("ESC") << true;
        QTest::newRow("right button") << false;
    }
    void cancelRestoresTheRectangle()
    {
        QFETCH(bool, byEscape);
        WhileTracking([this, byEscape] {
            // Takes the rectangle to (100, 100, 250, 200), so that the cancel has something to
            // undo.
            LeftDrag(owner, {250, 200});
            if (byEscape)
                QTest::keyClick(owner, Qt::Key_Escape);
            else
                RightPress(owner, {250, 200}, Qt::LeftButton);
        });
        QVERIFY(!tracker.Track(owner, {200, 150}, true));
        QCOMPARE(tracker.rect, (TrackRect{100, 100, 200, 150}));
        // The single entry is the move; putting the old rectangle back is not reported through
        // OnRectChanged.
        QCOMPARE(tracker.seen.size(), size_t(1)); // it did move before the cancel
    }

    void pressAndReleaseWithoutMoveChangesNothing()
    {
        WhileTracking([this] { LeftRelease(owner, {150, 120}); });
        // False also stands for a drag that ended normally but changed nothing, so the result
        // alone does not tell this from a cancel.
        QVERIFY(!tracker.Track(owner, {150, 120}, true));
        QCOMPARE(tracker.rect, (TrackRect{100, 100, 200, 150}));
    }

    void movingKeepsTheExactSize_data()
    {
        QTest::addColumn<TrackRect>("start");
        QTest::addColumn<TrackRect>("moved");
        // The body is gripped at (150, 125) and let go at (187, 116), a shift of +37 and -9. So
        // 100 becomes 137 and 200 becomes 237 in x, while 100 becomes 91 and 150 becomes 141 in y.
        // The inverted row gets the same shift and stays inverted.
        QTest::newRow("normal") << TrackRect{100, 100, 200, 150} << TrackRect{137, 91, 237, 141};
        QTest::newRow("inverted") << TrackRect{200, 150, 100, 100} << TrackRect{237, 141, 137, 91};
    }
    void movingKeepsTheExactSize()
    {
        QFETCH(TrackRect, start);
        QFETCH(TrackRect, moved);
        tracker.rect = start;
        WhileTracking([this] {
            LeftDrag(owner, {160, 120});
            LeftDrag(owner, {187, 116});
            LeftRelease(owner, {187, 116});
        });
        QVERIFY(tracker.Track(owner, {150, 125}, true));
        QCOMPARE(tracker.rect, moved);
    }

    void sideHandleMovesOnlyItsEdge()
    {
        WhileTracking([this] {
            // The y of 30 lies far above the rectangle on purpose: a side handle must ignore the
            // other axis, so only right changes, from 200 to 260.
            LeftDrag(owner, {260, 30});
            LeftRelease(owner, {260, 30});
        });
        QVERIFY(tracker.Track(owner, {200, 125}, true)); // right side handle
        QCOMPARE(tracker.rect, (TrackRect{100, 100, 260, 150}));
    }

    void lossOfTheGrabEndsTheDragKeepingTheLastRectangle()
    {
        QWidget thief;
        thief.show();
        WhileTracking([this, &thief] {
            LeftDrag(owner, {230, 170});
            // Taking the grab away ends the drag from outside. Were the next move still followed,
            // the rectangle would end at (300, 250) instead of (230, 170).
            thief.grabMouse();
            LeftDrag(owner, {300, 250}); // no longer the drag's
        });
        // Losing the grab counts as a finished drag and not as a cancel: the result is true and
        // the last rectangle stays.
        QVERIFY(tracker.Track(owner, {200, 150}, true));
        QCOMPARE(tracker.rect, (TrackRect{100, 100, 230, 170}));
        thief.releaseMouse();
    }

    void hidingTheOwnerEndsTheDrag()
    {
        WhileTracking([this] {
            LeftDrag(owner, {230, 170});
            // Hiding comes after the move, so the test can tell that (230, 170) is kept and not
            // rolled back to (200, 150).
            owner->hide();
        });
        QVERIFY(tracker.Track(owner, {200, 150}, true));
        QCOMPARE(tracker.rect, (TrackRect{100, 100, 230, 170}));
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

    void cursorFollowsTheMirroredHandle()
    {
        tracker.SetCursors(QCursor(Qt::SizeVerCursor), QCursor(Qt::SizeHorCursor),
                           QCursor(Qt::SizeFDiagCursor), QCursor(Qt::SizeBDiagCursor),
                           QCursor(Qt::SizeAllCursor));
        struct Case {
            TrackRect rect;
            QPoint point;
            Qt::CursorShape shape;
        };
        // FDiag fits the top-left and bottom-right corners, BDiag the other two. In the sixth case
        // (200, 100) is the stored top-left, but with left at 200 and right at 100 it appears at
        // the top right, so the diagonal flips. Inverting both ways swaps opposite corners, which
        // share a diagonal.
        const Case cases[] = {
            {{100, 100, 200, 150}, {100, 100}, Qt::SizeFDiagCursor},
            {{100, 100, 200, 150}, {200, 100}, Qt::SizeBDiagCursor},
            {{100, 100, 200, 150}, {150, 100}, Qt::SizeVerCursor},
            {{100, 100, 200, 150}, {200, 125}, Qt::SizeHorCursor},
            {{100, 100, 200, 150}, {150, 125}, Qt::SizeAllCursor},
            {{200, 100, 100, 150}, {200, 100}, Qt::SizeBDiagCursor}, // inverted along x
            {{200, 150, 100, 100}, {100, 150}, Qt::SizeBDiagCursor}, // inverted both ways
        };
        for (const Case& c : cases) {
            tracker.rect = c.rect;
            // Clears the shape set by the previous case, which could otherwise satisfy the check
            // when two cases in a row expect the same cursor.
            owner->unsetCursor();
            QVERIFY(tracker.ChooseCursor(owner, c.point));
            QCOMPARE(owner->cursor().shape(), c.shape);
        }
        QVERIFY(!tracker.ChooseCursor(owner, QPoint(10, 10)));
    }

    void noDragWhileAnotherWidgetHoldsTheGrab()
    {
        QWidget other;
        other.show();
        other.grabMouse();
        // No input is queued because Track has to return at once; if its loop did start, nothing
        // here would end it.
        QVERIFY(!tracker.Track(owner, {200, 150}, true));
        other.releaseMouse();
        QCOMPARE(tracker.rect, (TrackRect{100, 100, 200, 150}));
    }

    void pointOffTheTrackerStartsNothing()
    {
        QVERIFY(!tracker.Track(owner, {10, 10}, true));
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

private:
    // Created in init and deleted in cleanup, so it is valid only while a test runs.
    Owner* owner = nullptr;
    RecordingTracker tracker;
};

QTEST_MAIN(SelTrackerDragTest)
#include "sel_tracker_drag_test.moc"
