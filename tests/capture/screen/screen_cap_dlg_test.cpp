// The capture overlay's state machine driven by mouse and key input, on a frozen test picture.

#include "capture/screen/capture_cursors.h"
#include "capture/screen/info_panel.h"
#include "capture/screen/screen_cap_dlg.h"
#include "capture/screen/screen_grabber.h"
#include "tests/capture/screen/mouse_input.h"
#include "tests/capture/screen/track_rect_testing.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// A picture with a different colour at every pixel, so a copied region proves where it came from.
QImage Gradient(QSize size)
{
    // Red and green repeat after 256 pixels, and blue tells the repeats apart: (300, 10) becomes
    // red 44, green 10, blue 16. The colours stay unique up to 4096 pixels each way, where x / 256
    // and y / 256 still fit in four bits.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
    return image;
}

} // namespace

// Input goes to the overlay through the mouse helpers, and the tests then read its state, a grab
// of its window, the clipboard and the finished signal. Much of the arithmetic rests on one
// gesture: a press at (100, 100) dragged to (200, 150) selects (104, 104)-(200, 150), with an
// outer rectangle 4 pixels larger on each side.
class ScreenCapDlgTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The picture has the size of the primary screen, so window and picture coordinates agree
        // one to one. Several tests count on that screen being 800 pixels wide.
        screen = Gradient(QGuiApplication::primaryScreen()->geometry().size());
        grabber = std::make_unique<ImageScreenGrabber>(screen);
        // A marker: if this text is still there at the end of a test, nothing was copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        dlg = std::make_unique<CScreenCapDlg>(*grabber);
        // The spy has to be connected before any input, or an early close would go uncounted.
        finished = std::make_unique<QSignalSpy>(dlg.get(), &QDialog::finished);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    }
    void cleanup()
    {
        // Done here rather than in the test that sets it, because a failed check leaves the test
        // function early while cleanup still runs.
        qunsetenv("XDG_SESSION_TYPE");
        // The spy watches the dialog, so it goes first. The grabber stays until init replaces it,
        // by which time no dialog uses it.
        finished.reset();
        dlg.reset();
    }

    void coversThePrimaryScreenWithItsFrozenPicture()
    {
        QCOMPARE(dlg->geometry(), QGuiApplication::primaryScreen()->geometry());
        QCOMPARE(dlg->frozenScreen(), screen);
        QCOMPARE(dlg->tipPicture()->geometry(), QRect(0, 0, 175, 146));
        QCOMPARE(dlg->tracker().rect, CScreenCapDlg::InitialSentinel);
        const QImage shown = dlg->grab().toImage();
        // (400, 300) lies well outside the 175 x 146 tip picture, so the frozen screen shows
        // through unchanged there.
        QCOMPARE(shown.pixel(400, 300), screen.pixel(400, 300));
        QVERIFY(shown.pixel(10, 10) != screen.pixel(10, 10)); // the tip picture
    }

    void rubberBandStartsFourPixelsInFromThePress()
    {
        LeftPress(dlg.get(), {100, 100});
        QVERIFY(dlg->hasSelection() && dlg->rubberBanding() && dlg->showInfo());
        // Until the mouse moves, the band is a 4 x 4 square whose top left corner is the press
        // point. The first drag moves that corner in to (104, 104).
        QCOMPARE(dlg->tracker().rect, (TrackRect{100, 100, 104, 104}));
        LeftDrag(dlg.get(), {200, 150});
        QCOMPARE(dlg->tracker().rect, (TrackRect{104, 104, 200, 150}));
        // The panel reports the outer rectangle: the press point and 8 pixels more each way.
        QCOMPARE(dlg->tracker().OuterRect(), (TrackRect{100, 100, 204, 154}));
        LeftRelease(dlg.get(), {200, 150});
        QVERIFY(dlg->hasSelection());
        // Releasing ends the band and hides the panel but keeps the selection; the overlay stays
        // open for adjusting or for the double click that captures.
        QVERIFY(!dlg->rubberBanding() && !dlg->showInfo());
        QVERIFY(dlg->isVisible());
    }

    void paintsTheSelectionAndThePanelOverTheFrozenPicture()
    {
        LeftPress(dlg.get(), {300, 300});
        LeftDrag(dlg.get(), {500, 400});
        const QImage shown = dlg->grab().toImage();
        // Outline one pixel outside the selection (303 is left - 1) with its light line beside
        // it, inside untouched.
        QCOMPARE(QColor(shown.pixel(303, 320)), CScreenCapDlg::TrackerColor);
        QCOMPARE(QColor(shown.pixel(302, 320)), CScreenCapDlg::TrackerHaloColor);
        // A point well within (304, 304)-(500, 400): the selection is neither tinted nor dimmed.
        QCOMPARE(shown.pixel(350, 350), screen.pixel(350, 350));
        // The panel's frame lies right of and above the cursor.
        const QSize size = InfoPanelSize(QFontMetrics(InfoPanelFont()),
                                         InfoPanelRows(dlg->tracker().OuterRect(), {500, 400}, 1));
        // With room on both sides, the panel's left edge is 3 pixels right of the cursor and its
        // bottom edge 3 above: 500 + 3 = 503 and 400 - 3 = 397. The last argument is the screen
        // width.
        const TrackRect panel = InfoPanelRect({500, 400}, size, 800);
        QCOMPARE(QColor(shown.pixel(panel.left, panel.top)), QColor(147, 147, 147));
        QCOMPARE(panel.left, 503);
        QCOMPARE(panel.bottom, 397);
    }

    void invertedBandIsCapturedNormalised()
    {
        LeftPress(dlg.get(), {300, 300});
        LeftDrag(dlg.get(), {200, 250});
        LeftRelease(dlg.get(), {200, 250});
        // The tracker keeps the band as drawn, with left 304 greater than right 200. Code that
        // reads this rectangle must be ready for swapped edges.
        QCOMPARE(dlg->tracker().rect, (TrackRect{304, 304, 200, 250}));
        // The point is inside only once the edges are put in order, so the hit test has to cope
        // with the inverted rectangle too.
        LeftDoubleClick(dlg.get(), {250, 280});
        QVERIFY(dlg->captured());
        QCOMPARE(finished->count(), 1);
        const QImage captured = QGuiApplication::clipboard()->image();
        // In order, the edges are 200 to 304 and 250 to 304, which makes 104 x 54 pixels.
        QCOMPARE(captured.size(), QSize(104, 54));
        // QImage's comparison counts the pixel format, and the clipboard may hand back another
        // one, hence the conversion.
        QCOMPARE(captured.convertToFormat(QImage::Format_RGB32), screen.copy(200, 250, 104, 54));
        QCOMPARE(dlg->lastCapture().size(), QSize(104, 54));
    }

    void doubleClickOffTheInsideDoesNothing_data()
    {
        // The selection is (104, 104)-(200, 150). The corner point lies in the 4-pixel border
        // around it, and the side handle sits at the middle of the top edge: (104 + 200) / 2 =
        // 152.
        QTest::addColumn<QPoint>("point");
        QTest::newRow("corner handle") << QPoint(102, 102);
        QTest::newRow("side handle") << QPoint(152, 103);
        QTest::newRow("outside") << QPoint(400, 400);
    }
    void doubleClickOffTheInsideDoesNothing()
    {
        QFETCH(QPoint, point);
        LeftPress(dlg.get(), {100, 100});
        LeftDrag(dlg.get(), {200, 150});
        LeftRelease(dlg.get(), {200, 150});
        LeftDoubleClick(dlg.get(), point);
        QVERIFY(!dlg->captured());
        QCOMPARE(finished->count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void escapeAndRightButtonClearThenClose_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("ESC") << true;
        QTest::newRow("right button") << false;
    }
    void escapeAndRightButtonClearThenClose()
    {
        QFETCH(bool, byEscape);
        // Both ways of cancelling go through the same checks. The right click falls inside the
        // selection, which must not protect it.
        auto cancel = [&] {
            if (byEscape) {
                QTest::keyClick(dlg.get(), Qt::Key_Escape);
            } else {
                RightPress(dlg.get(), {150, 120});
                RightRelease(dlg.get(), {150, 120});
            }
        };
        LeftPress(dlg.get(), {100, 100});
        LeftDrag(dlg.get(), {200, 150});
        LeftRelease(dlg.get(), {200, 150});
        // The first cancel only drops the selection and leaves ClearedSentinel in the tracker.
        // With nothing selected, the second closes the dialog without a capture.
        cancel();
        QVERIFY(!dlg->hasSelection());
        QCOMPARE(dlg->tracker().rect, CScreenCapDlg::ClearedSentinel);
        QCOMPARE(finished->count(), 0);
        cancel();
        QCOMPARE(finished->count(), 1);
        QVERIFY(!dlg->captured());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void enterNeverCloses()
    {
        // QDialog answers Return and the keypad's Enter by pressing its default button if it has
        // one. Both keys are tried without a selection, and Return again with one.
        QTest::keyClick(dlg.get(), Qt::Key_Return);
        QTest::keyClick(dlg.get(), Qt::Key_Enter);
        LeftPress(dlg.get(), {100, 100});
        LeftDrag(dlg.get(), {200, 150});
        LeftRelease(dlg.get(), {200, 150});
        QTest::keyClick(dlg.get(), Qt::Key_Return);
        QCOMPARE(finished->count(), 0);
        QVERIFY(dlg->hasSelection());
    }

    void tipPictureGetsOutOfTheWay()
    {
        Hover(dlg.get(), {50, 60});
        QVERIFY(dlg->tipPicture()->isHidden());
        // (174, 145) is the last pixel of the 175 x 146 picture and (175, 60) lies just past its
        // right edge. The picture comes back as soon as the cursor has left its area, so the test
        // of that area cannot rely on the picture being visible.
        Hover(dlg.get(), {174, 145});
        QVERIFY(dlg->tipPicture()->isHidden());
        Hover(dlg.get(), {175, 60});
        QVERIFY(!dlg->tipPicture()->isHidden());
    }

    void pressOnTheClearedTrackersCornerStartsNoBand()
    {
        // A click without a drag still makes a selection, which gives Escape something to clear.
        LeftPress(dlg.get(), {100, 100});
        LeftRelease(dlg.get(), {100, 100});
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        // After clearing, a press at (0, 0) is taken by the tracker at its cleared position, so no
        // band starts. At (5, 5) the press is already out of its reach.
        LeftPress(dlg.get(), {0, 0});
        QVERIFY(!dlg->hasSelection());
        QVERIFY(!dlg->rubberBanding());
        LeftRelease(dlg.get(), {0, 0});
        LeftPress(dlg.get(), {5, 5});
        QVERIFY(dlg->rubberBanding());
    }

    void rightButtonMidBandClearsUntilANewBand()
    {
        LeftPress(dlg.get(), {100, 100});
        LeftDrag(dlg.get(), {200, 150});
        // The last argument keeps the left button among those held, as when the right one is
        // clicked in the middle of a drag.
        RightPress(dlg.get(), {200, 150}, Qt::LeftButton);
        RightRelease(dlg.get(), {200, 150}, Qt::LeftButton);
        QVERIFY(!dlg->hasSelection());
        // The left button is still down from the old band. Its further moves and its release must
        // not bring the selection back; only a new press may start one.
        LeftDrag(dlg.get(), {300, 250});
        LeftRelease(dlg.get(), {300, 250});
        QVERIFY(!dlg->hasSelection());
        // The cleared selection is no hidden obstacle: a press where it was starts a new band.
        LeftPress(dlg.get(), {150, 130});
        QVERIFY(dlg->rubberBanding());
        QCOMPARE(dlg->tracker().rect, (TrackRect{150, 130, 154, 134}));
    }

    void handleDragAdjustsTheSelection()
    {
        LeftPress(dlg.get(), {100, 100});
        LeftDrag(dlg.get(), {200, 150});
        LeftRelease(dlg.get(), {200, 150});
        // The press below does not return until the drag is over, so the moves that end it have to
        // be queued first. The timer fires inside the event loop that the press runs.
        QTimer::singleShot(0, this, [this] {
            QVERIFY(dlg->showInfo());
            LeftDrag(dlg.get(), {260, 190});
            LeftRelease(dlg.get(), {260, 190});
        });
        LeftPress(dlg.get(), {201, 151}); // bottom-right handle; returns when the drag ends
        // The handle was taken at (201, 151), one pixel beyond the corner (200, 150), and that
        // distance is kept: the mouse moves by (59, 39), so the corner ends at (259, 189), not
        // under the cursor at (260, 190).
        QCOMPARE(dlg->tracker().rect, (TrackRect{104, 104, 259, 189}));
        QVERIFY(!dlg->showInfo());
        // A grab left behind would keep sending mouse input to the overlay after the drag.
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

    void captureIsClippedToTheScreen()
    {
        // The negative corner is cut to (0, 0), so the result is 30 x 40, not 40 x 60.
        const QImage part = dlg->CaptureScreenRect({-10, -20, 30, 40}, true);
        QCOMPARE(part, screen.copy(0, 0, 30, 40));
        // An empty rectangle (left equals right) and one wholly past the right edge both give a
        // null image, which callers have to expect.
        QVERIFY(dlg->CaptureScreenRect({50, 50, 50, 80}, true).isNull());
        QVERIFY(dlg->CaptureScreenRect({900, 0, 950, 10}, true).isNull());
    }

    void unreadableScreenCapturesNothing()
    {
        // Declared before the dialog so that it is destroyed after it; the dialog works on a
        // reference to the grabber.
        ImageScreenGrabber unreadable{QImage()};
        CScreenCapDlg blind(unreadable);
        blind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&blind));
        QCOMPARE(blind.grab().toImage().pixelColor(400, 300), QColor(Qt::black));
        LeftPress(&blind, {100, 100});
        LeftDrag(&blind, {200, 150});
        LeftRelease(&blind, {200, 150});
        LeftDoubleClick(&blind, {150, 125});
        // The double click still counts as a capture and sets the flag, so captured() alone does
        // not promise a picture. lastCapture() is null, and the clipboard is left as it was.
        QVERIFY(blind.captured());
        QVERIFY(blind.lastCapture().isNull());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void cursorsCarryTheirHotSpots_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QPoint>("hotSpot");
        // The hot spots are not all the centre of the 32 x 32 picture: the arrow points with its
        // tip, and some of the others are one pixel off (16, 16).
        QTest::newRow("arrow") << CursorArrow << QPoint(2, 4);
        QTest::newRow("nwse") << CursorSizeNwse << QPoint(16, 16);
        QTest::newRow("nesw") << CursorSizeNesw << QPoint(16, 15);
        QTest::newRow("move") << CursorMove << QPoint(15, 16);
        QTest::newRow("we") << CursorSizeWe << QPoint(16, 16);
        QTest::newRow("ns") << CursorSizeNs << QPoint(15, 16);
    }
    void cursorsCarryTheirHotSpots()
    {
        QFETCH(int, id);
        QFETCH(QPoint, hotSpot);
        const QCursor cursor = LoadCaptureCursor(id);
        // BitmapCursor shows that the cursor was built from its own picture; a standard system
        // cursor would report a different shape.
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
        QCOMPARE(cursor.hotSpot(), hotSpot);
        // The hot spot lies on the drawing, not on a transparent pixel beside it.
        QVERIFY(qAlpha(cursor.pixmap().toImage().pixel(hotSpot)) > 0);
    }

    void panelPlacement_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<TrackRect>("expected");
        // Text width 60, line height 10, screen 800 wide.
        QTest::newRow("right and above") << QPoint(400, 300) << TrackRect{403, 237, 463, 297};
        // The side changes once cursor plus width reaches the screen width: 740 + 60 = 800. The
        // right edge then lies 3 pixels left of the cursor, at 737.
        QTest::newRow("right edge: left of it")
            << QPoint(740, 300) << TrackRect{677, 237, 737, 297};
        // 739 + 60 = 799 is still below 800, so the panel stays on the right. The 3-pixel gap is
        // not part of that sum, which is how the right edge comes to 802.
        QTest::newRow("just inside") << QPoint(739, 300) << TrackRect{742, 237, 802, 297};
        // The same rule upwards: 60 - 60 = 0 sends the panel below the cursor, with its top at 63,
        // while 61 - 60 = 1 keeps it above, with its top at -2.
        QTest::newRow("top edge: below it") << QPoint(400, 60) << TrackRect{403, 63, 463, 123};
        QTest::newRow("just below top") << QPoint(400, 61) << TrackRect{403, -2, 463, 58};
        // The two directions are decided separately, so near this corner both change: right edge
        // 790 - 3 = 787, top 5 + 3 = 8.
        QTest::newRow("top-right corner") << QPoint(790, 5) << TrackRect{727, 8, 787, 68};
    }
    void panelPlacement()
    {
        QFETCH(QPoint, cursor);
        QFETCH(TrackRect, expected);
        QCOMPARE(InfoPanelRect(cursor, QSize(60, 60), 800), expected);
    }

    void outlineShowsOnAnyBackground_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::newRow("black") << QColor(Qt::black);
        QTest::newRow("white") << QColor(Qt::white);
        // On the tracker's own colour the main line vanishes, and the halo line beside it has to
        // carry the outline alone.
        QTest::newRow("tracker colour") << CScreenCapDlg::TrackerColor;
        QTest::newRow("mid gray") << QColor(128, 128, 128);
    }
    void outlineShowsOnAnyBackground()
    {
        QFETCH(QColor, background);
        QImage plain(screen.size(), QImage::Format_RGB32);
        plain.fill(background);
        // This constructor takes the picture directly, so no grabber is needed.
        CScreenCapDlg overlay(plain);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        LeftPress(&overlay, {300, 300});
        LeftDrag(&overlay, {500, 400});
        LeftRelease(&overlay, {500, 400});
        const QImage shown = overlay.grab().toImage();
        // Along every side, and round a handle, one of the two lines stands out clearly.
        const auto stands = [&](QPoint a, QPoint b) {
            int best = 0;
            for (const QPoint p : {a, b}) {
                const QColor c = shown.pixelColor(p);
                // Brightness is compared, not hue, and the better of the two lines counts, since
                // one of them may well blend into the background.
                best = std::max(best, std::abs(qGray(c.rgb()) - qGray(background.rgb())));
            }
            // On mid gray (128), a line has to be as dark as 28 or as light as 228 to pass.
            return best >= 100;
        };
        QVERIFY(stands({303, 320}, {302, 320})); // left
        // Right and bottom edges are exclusive: column 499 is the last one selected, so the
        // outline is at 500 and the halo at 501. On the left, the same pair is at 303 and 302.
        QVERIFY(stands({500, 320}, {501, 320})); // right
        QVERIFY(stands({350, 303}, {350, 302})); // top
        QVERIFY(stands({350, 400}, {350, 401})); // bottom
        QVERIFY(stands({499, 399}, {502, 402})); // bottom-right handle and its rim
    }

    void panelTextKeepsClearOfItsFrame_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<qreal>("scale");
        // The cursor positions cover both placements of the panel, beside either side of the
        // cursor and above or below it. The scales change the digits in the text and thereby its
        // width.
        QTest::newRow("middle") << QPoint(400, 300) << 1.0;
        QTest::newRow("top-right corner") << QPoint(795, 4) << 1.0;
        QTest::newRow("long numbers at 2x") << QPoint(790, 590) << 2.0;
        QTest::newRow("at 1.25x") << QPoint(400, 300) << 1.25;
    }
    void panelTextKeepsClearOfItsFrame()
    {
        QFETCH(QPoint, cursor);
        QFETCH(qreal, scale);
        const QColor background(60, 90, 200);
        QImage canvas(800, 600, QImage::Format_RGB32);
        canvas.fill(background);
        const TrackRect outer{-4, -4, 796, 596}; // the widest numbers a screen this size gives
        {
            // The inner scope ends this painter before the next one opens, as an image can be
            // painted by only one painter at a time.
            QPainter painter(&canvas);
            DrawInfoPanel(painter, outer, cursor, 800, scale);
        }
        // Opened on the same canvas so that the font is measured at the resolution it was drawn
        // with; the frame worked out from it then matches the drawn one. It is ended before the
        // pixels are read.
        QPainter measure(&canvas);
        measure.setFont(InfoPanelFont());
        const QStringList rows = InfoPanelRows(outer, cursor, scale);
        const QRect frame =
            InfoPanelRect(cursor, InfoPanelSize(measure.fontMetrics(), rows), 800).toQRect();
        measure.end();
        QVERIFY(canvas.rect().contains(frame));
        // Text is drawn inside, with a clear band of two pixels along the frame and nothing
        // outside it.
        const QRect insideFrame = frame.adjusted(1, 1, -1, -1);
        // Three pixels in from the frame's outer edge: one for the frame line itself and two that
        // have to stay clear.
        const QRect text = frame.adjusted(3, 3, -3, -3);
        int textPixels = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const bool changed = canvas.pixelColor(x, y) != background;
                // Changes inside the text area are counted, and outside it they fail the test,
                // except on the frame line, which matches neither branch. As the clear band has to
                // keep the background colour, the panel cannot paint a fill of its own there.
                if (text.contains(x, y))
                    textPixels += changed;
                else if (!frame.contains(x, y) || insideFrame.contains(x, y))
                    QVERIFY2(!changed, qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
            }
        }
        // Without a minimum, a panel that drew no text at all would pass the checks above.
        QVERIFY(textPixels > 100);
    }

    void panelNumbersAreScreenPixels_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QStringList>("numbers");
        // Outer rectangle (100, 100)-(205, 155), cursor (201, 151).
        QTest::newRow("1") << 1.0 << QStringList{"(100,100)", "(105,55)", "(201,151)"};
        // The size shown is that of the outer rectangle, 105 x 55, times the scale: 131.25 becomes
        // 131 and 68.75 becomes 69.
        QTest::newRow("1.25") << 1.25 << QStringList{"(125,125)", "(131,69)", "(251,189)"};
        // Exact halves are rounded up: 157.5 gives 158, 82.5 gives 83 and 301.5 gives 302.
        QTest::newRow("1.5") << 1.5 << QStringList{"(150,150)", "(158,83)", "(302,227)"};
        QTest::newRow("2") << 2.0 << QStringList{"(200,200)", "(210,110)", "(402,302)"};
    }
    void panelNumbersAreScreenPixels()
    {
        QFETCH(qreal, scale);
        QFETCH(QStringList, numbers);
        const QStringList rows = InfoPanelRows({100, 100, 205, 155}, {201, 151}, scale);
        // Captions and values alternate in a fixed order: top left corner, size, cursor.
        QCOMPARE(rows, (QStringList{"顶点位置", numbers[0], "矩形大小", numbers[1], "光标坐标",
                                    numbers[2]}));
    }

    void scaledScreenIsCapturedAtFullResolution_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void scaledScreenIsCapturedAtFullResolution()
    {
        QFETCH(qreal, scale);
        QImage fine = Gradient((QSizeF(screen.size()) * scale).toSize());
        // The ratio tells the overlay that the larger picture covers the same screen area, with
        // more pixels to each unit.
        fine.setDevicePixelRatio(scale);
        CScreenCapDlg overlay(fine);
        QCOMPARE(overlay.ScreenScale(), scale);
        // The selection's edges land on the nearest screen pixel edges.
        const TrackRect rect{101, 53, 307, 211};
        // QRect built from two points includes both, hence the - 1 on the far corner. At 1.25 the
        // left edge 126.25 becomes 126 and the right edge 383.75 becomes 384, so columns 126 to
        // 383 are taken, 258 in all.
        const QRect device(QPoint(std::lround(101 * scale), std::lround(53 * scale)),
                           QPoint(std::lround(307 * scale) - 1, std::lround(211 * scale) - 1));
        QImage part = overlay.CaptureScreenRect(rect, true);
        QCOMPARE(part.size(), device.size());
        QCOMPARE(part.devicePixelRatio(), 1.0);
        // The capture comes back at ratio 1, so the reference is put at that ratio too before
        // parts are copied from it.
        fine.setDevicePixelRatio(1.0);
        QCOMPARE(part, fine.copy(device));
        // Clipped at the screen's far edges, still in full.
        part = overlay.CaptureScreenRect({700, 500, 5000, 5000}, true);
        // At 1.25 on an 800 x 600 screen the corner is (875, 625) in a picture of 1000 x 750,
        // which leaves 125 x 125 pixels. Here bottomRight() is already the last pixel, so nothing
        // is subtracted.
        const QPoint corner(std::lround(700 * scale), std::lround(500 * scale));
        QCOMPARE(part, fine.copy(QRect(corner, fine.rect().bottomRight())));
    }

    // In a Wayland session the compositor sizes the full-screen overlay, and Qt's idea of the
    // screen may be off: GNOME at scale 2 (whole-number scaling) reports its 1280 x 800 monitor
    // as a 1280 x 800 output at scale 2 while a full-screen window gets 640 x 400. The window's
    // size is the screen's; the picture maps onto it pixel for pixel, whatever ratio the
    // grabber had given it.
    void waylandOverlayFollowsTheCompositorsSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<qreal>("givenRatio");
        QTest::addColumn<QSize>("window");
        QTest::newRow("GNOME scale 2, told 1") << QSize(1280, 800) << 1.0 << QSize(640, 400);
        QTest::newRow("sway scale 2, told 2") << QSize(1280, 800) << 2.0 << QSize(640, 400);
        QTest::newRow("scale 1.5") << QSize(1920, 1200) << 1.0 << QSize(1280, 800);
        // The given ratio is wrong in the other direction here: 1280 / 1280 = 1 has to win over
        // the 2 it was told.
        QTest::newRow("scale 1, told 2") << QSize(1280, 800) << 2.0 << QSize(1280, 800);
    }
    void waylandOverlayFollowsTheCompositorsSize()
    {
        QFETCH(QSize, picture);
        QFETCH(qreal, givenRatio);
        QFETCH(QSize, window);
        // Set before the overlay is built, so that it runs as in a Wayland session from the start;
        // cleanup removes it again for the tests that follow.
        qputenv("XDG_SESSION_TYPE", "wayland");
        QImage desktop = Gradient(picture);
        desktop.setDevicePixelRatio(givenRatio);
        CScreenCapDlg overlay(desktop);
        // The compositor's configure.
        overlay.resize(window);
        // The overlay is never shown here, and Qt holds back the resize event of a hidden widget.
        // It is therefore sent by hand, or the overlay would not learn its new size.
        QResizeEvent configure(window, overlay.size());
        QCoreApplication::sendEvent(&overlay, &configure);

        const qreal scale = qreal(picture.width()) / window.width();
        QCOMPARE(overlay.ScreenScale(), scale);
        QCOMPARE(QSize(overlay.screenWidth(), overlay.screenHeight()), window);
        QCOMPARE(overlay.frozenScreen().deviceIndependentSize().toSize(), window);
        // A selection is the picture's pixels under it, clipped at the window's far edges.
        const TrackRect rect{100, 50, 300, 250};
        const QImage part = overlay.CaptureScreenRect(rect, true);
        desktop.setDevicePixelRatio(1.0);
        // At scale 1.5 the selection covers (150, 75) up to (450, 375). As the far corner is
        // included in a QRect, it is moved back by one pixel to (449, 374).
        const QRect device(QPoint(100, 50) * scale, QPoint(300, 250) * scale - QPoint(1, 1));
        QCOMPARE(part, desktop.copy(device));
        const QImage corner = overlay.CaptureScreenRect(
            {window.width() - 10, window.height() - 10, 5000, 5000}, true);
        // Only the last 10 x 10 units of the window remain after clipping, which is 15 x 15
        // picture pixels at scale 1.5.
        QCOMPARE(corner.size(), QSize(10, 10) * scale);
    }

    void overlayCarriesTheProgramIcon()
    {
        QVERIFY(!dlg->windowIcon().isNull());
        const QImage icon = dlg->windowIcon().pixmap(64, 64).toImage();
        // The resource is brought to the icon's pixel format first, since images of different
        // formats never compare equal.
        QCOMPARE(icon,
                 QImage(QStringLiteral(":/capture/icon128.png")).convertToFormat(icon.format()));
    }

private:
    // Serves both as the picture shown by the overlay and as the reference for what it captures,
    // so tests must not alter it after init.
    QImage screen;
    std::unique_ptr<ImageScreenGrabber> grabber; // outlives dlg, which takes live captures from it
    std::unique_ptr<CScreenCapDlg> dlg;
    std::unique_ptr<QSignalSpy> finished;
};

QTEST_MAIN(ScreenCapDlgTest)
#include "screen_cap_dlg_test.moc"
