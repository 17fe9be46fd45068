// The screenshot decode on a real Wayland desktop, run by wayland_session.sh (sway) or
// gnome_session.sh (GNOME Shell), as a native Wayland client or as an X11 client of the
// desktop's Xwayland, at the monitor's scale: a full-screen window of the test shows two QR
// codes, the decode page's "截图解码" hides the page and takes the screen through the real
// screenshot portal and the overlay covers the screen. On sway real pointer input (a virtual
// pointer, the headless seat having none) selects most of the screen, widens the selection by a
// handle and double-clicks, and both codes' texts reach the page. On GNOME, whose remote desktop
// input did not reach windows of a headless shell here, the overlay gets its mouse events from
// the test: the left code alone is selected and cs.bmp must hold exactly the frozen picture's
// pixels under the selection, at the monitor's scale. With QRTOOL_EXPECT=refused the desktop
// refuses the screenshot and the page must say so over the main window.

#include "capture/screen/desktop_screen_grabber.h"
#include "capture/screen/portal_screen_grabber.h"
#include "capture/screen/screen_cap_dlg.h"
#include "capture/screen/screen_grabber.h"
#include "capture/screen/screenshot_flow.h"
#include "pages/decode/decode_page.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "tests/capture/camera/test_frame_source.h"
#include "tests/capture/screen/mouse_input.h"
#include "tests/capture/screen/overlay_script.h"
#include "tests/capture/screen/track_rect_testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// The monitor's size in pixels and its scale, as the session script set them up.
QSize MonitorPixels()
{
    const QStringList size =
        qEnvironmentVariable("QRTOOL_MONITOR", QStringLiteral("1280x1024")).split(QLatin1Char('x'));
    return {size.value(0).toInt(), size.value(1).toInt()};
}

int MonitorScale()
{
    return qEnvironmentVariableIntValue("QRTOOL_SCALE") > 0
               ? qEnvironmentVariableIntValue("QRTOOL_SCALE")
               : 1;
}

bool OnGnomeSession()
{
    return qEnvironmentVariable("QRTOOL_DESKTOP") == QLatin1String("gnome");
}

// The bounding box of the picture's dark pixels in the given columns, below the top quarter
// where the shell may show a notification over every window.
QRect DarkBox(const QImage& picture, int fromX, int toX)
{
    QRect box;
    for (int y = picture.height() / 4; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = fromX; x < toX; ++x) {
            if (qGray(row[x]) < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The two codes side by side in the picture: the first column free of dark pixels in the
// middle of the dark area splits them.
bool ColumnIsLight(const QImage& picture, int x, const QRect& rows)
{
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        if (qGray(picture.pixel(x, y)) < 128)
            return false;
    }
    return true;
}

} // namespace

class ScreenshotWaylandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(InWaylandSession(), "run by wayland_session.sh or gnome_session.sh");
        QCOMPARE(QtOnWayland(), qEnvironmentVariableIsEmpty("QRTOOL_XWAYLAND"));
        refusal = qEnvironmentVariable("QRTOOL_EXPECT") == QLatin1String("refused");
        monitor = MonitorPixels();
        QVERIFY(dir.isValid());
        SetAppDir(dir.path());
        SetMessageSink([this](QWidget* parent, const QString& text, MessageIcon) {
            messages << text;
            parents << parent;
        });
        const QImage codes(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/two_plain.png"));
        QVERIFY(!codes.isNull());
        poster.setAlignment(Qt::AlignCenter);
        poster.setStyleSheet(QStringLiteral("background: white"));
        if (OnGnomeSession()) {
            // White over the whole screen with the two codes in the middle, as large as fits.
            const int logicalWidth = monitor.width() / (QtOnWayland() ? MonitorScale() : 1);
            const int enlarge = std::max(1, int(logicalWidth * 0.6) / codes.width());
            poster.setPixmap(QPixmap::fromImage(codes.scaled(codes.size() * enlarge)));
            poster.showFullScreen();
            QVERIFY(QTest::qWaitForWindowExposed(&poster));
            return;
        }
        // The pointer exists before any window, as a real one would.
        pointer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pointer.start(QStringLiteral(WAYLAND_POINTER_PROGRAM),
                      {QStringLiteral("1280"), QStringLiteral("1024")});
        QVERIFY(pointer.waitForStarted());
        QVERIFY(Pointer("move 1 1"));
        poster.setPixmap(QPixmap::fromImage(codes.scaled(codes.size() * 3)));
        poster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&poster));
    }
    void cleanupTestCase()
    {
        SetMessageSink({});
        if (pointer.state() == QProcess::NotRunning)
            return;
        pointer.closeWriteChannel();
        pointer.waitForFinished();
    }

    void wholeScreenIsTakenThroughThePortalAndDecoded()
    {
        if (refusal || OnGnomeSession())
            QSKIP("sway with screenshots allowed only");
        DecodePage page(std::make_unique<TestFrameSource>());
        page.tickTimer()->stop(); // no timed camera grabs may interleave with the screen decode
        SetNotifyTarget(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();

        QElapsedTimer clock;
        qint64 shownMs = -1;
        QImage frozen;
        WhenOverlayShows([&](CScreenCapDlg& overlay) {
            shownMs = clock.elapsed();
            frozen = overlay.frozenScreen();
            // The compositor, not the overlay, puts it over the whole screen, a moment later.
            QTRY_VERIFY(overlay.windowState() & Qt::WindowFullScreen);
            QTRY_COMPARE(overlay.size(), screen);
            QVERIFY(PointerReaches(overlay));
            QVERIFY(Pointer("move 20 20 down move 600 500 move 1200 950"));
            QTRY_COMPARE(overlay.tracker().rect, (TrackRect{24, 24, 1200, 950}));
            QVERIFY(overlay.rubberBanding() && overlay.showInfo());
            QVERIFY(Pointer("up"));
            QTRY_VERIFY(!overlay.showInfo());
            // Widen it by its bottom-right handle: a drag without a pointer grab, which Wayland
            // does not give to such a window.
            QVERIFY(Pointer("move 1201 951 down move 1230 980 move 1260 1010 up"));
            QTRY_COMPARE(overlay.tracker().rect, (TrackRect{24, 24, 1259, 1009}));
            QVERIFY(Pointer("move 640 512 click sleep 60 click"));
            QTRY_VERIFY(!overlay.isVisible());
        });
        clock.start();
        page.findChild<QPushButton*>(QString::number(DecodePage::IDC_SCREENSHOT_DECODE))->click();
        qInfo("overlay shown %lld ms after the click through the portal (cold), of which %d ms "
              "wait for the window to hide",
              shownMs, HideSettleMs);

        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0)));
        QCOMPARE(frozen.deviceIndependentSize().toSize(), screen);
        QVERIFY(page.isVisible());
        QVERIFY(QFile::exists(AppFile("/cs.bmp")));
        QVERIFY(page.pictureShown());
        // The codes' texts in the page's result box.
        auto* result = page.findChild<QPlainTextEdit*>(QString::number(DecodePage::IDC_RESULT));
        QTRY_VERIFY(result->toPlainText().startsWith(QStringLiteral("解码信息 1 :")));
        const QString text = result->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("\none\n")) && text.contains(QStringLiteral("\ntwo")),
                 qPrintable(text));
        SetNotifyTarget(nullptr);
    }

    void chosenCodeIsTakenThroughThePortalAndDecoded()
    {
        if (refusal || !OnGnomeSession())
            QSKIP("GNOME with screenshots allowed only");
        DecodePage page(std::make_unique<TestFrameSource>());
        page.tickTimer()->stop(); // no timed camera grabs may interleave with the screen decode
        SetNotifyTarget(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(200); // the window manager's placement arrives after the exposure
        const QPoint placed = page.pos();

        QElapsedTimer clock;
        qint64 shownMs = -1;
        QImage frozen;
        QRect chosen; // in the frozen picture's pixels
        WhenOverlayShows([&](CScreenCapDlg& overlay) {
            shownMs = clock.elapsed();
            // The compositor, not the overlay, puts it over the whole screen, a moment later;
            // it must then cover exactly the screen and show the picture pixel for pixel.
            QTRY_VERIFY(overlay.windowState() & Qt::WindowFullScreen);
            const int scale = QtOnWayland() ? MonitorScale() : 1;
            QTRY_COMPARE(overlay.size(), monitor / scale);
            frozen = overlay.frozenScreen();
            QCOMPARE(frozen.size(), monitor);
            QCOMPARE(overlay.ScreenScale(), qreal(scale));
            QCOMPARE(QSize(overlay.screenWidth(), overlay.screenHeight()), monitor / scale);

            // Where the codes are, in the overlay's coordinates: the left one alone is chosen.
            QImage picture = frozen;
            picture.setDevicePixelRatio(1.0);
            const QRect both = DarkBox(picture, 0, picture.width());
            QVERIFY(both.width() > 100);
            int split = both.center().x();
            while (split > both.left() && !ColumnIsLight(picture, split, both))
                --split;
            QVERIFY2(split > both.left(), "the two codes are not apart");
            const QRect left = DarkBox(picture, both.left(), split);
            const int gap = both.right() - split; // room to the right of the split, in pixels
            QVERIFY(gap > 0);
            const QPoint from = (left.topLeft() - QPoint(6, 6) * scale) / scale;
            const QPoint to = (left.bottomRight() + QPoint(4, 4) * scale) / scale;
            Hover(&overlay, from);
            LeftPress(&overlay, from);
            LeftDrag(&overlay, (from + to) / 2);
            LeftDrag(&overlay, to);
            const TrackRect expected{from.x() + 4, from.y() + 4, to.x(), to.y()};
            QCOMPARE(overlay.tracker().rect, expected);
            LeftRelease(&overlay, to);
            chosen = QRect(QPoint(expected.left, expected.top) * scale,
                           QPoint(expected.right, expected.bottom) * scale - QPoint(1, 1));
            QVERIFY2(chosen.right() < split + gap / 2, "the selection reaches the right code");
            const QPoint inside =
                (QPoint(expected.left, expected.top) + QPoint(expected.right, expected.bottom)) / 2;
            LeftDoubleClick(&overlay, inside);
            QTRY_VERIFY(!overlay.isVisible());
        });
        clock.start();
        page.findChild<QPushButton*>(QString::number(DecodePage::IDC_SCREENSHOT_DECODE))->click();
        qInfo("overlay shown %lld ms after the click through the portal (cold), of which %d ms "
              "wait for the window to hide",
              shownMs, HideSettleMs);

        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0)));
        QVERIFY(page.isVisible());
        // Back where the window manager had put it; a Wayland client cannot know.
        if (!QtOnWayland())
            QTRY_COMPARE(page.pos(), placed);
        QVERIFY(page.pictureShown());
        // cs.bmp: the very pixels under the selection.
        QImage saved(AppFile("/cs.bmp"));
        QVERIFY(!saved.isNull());
        QImage under = frozen.copy(chosen);
        under.setDevicePixelRatio(1.0);
        QCOMPARE(saved.size(), chosen.size());
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
                 under.convertToFormat(QImage::Format_RGB32));
        // The left code's text, and only it, in the page's result box.
        auto* result = page.findChild<QPlainTextEdit*>(QString::number(DecodePage::IDC_RESULT));
        QTRY_VERIFY(result->toPlainText().startsWith(QStringLiteral("解码信息 1 :")));
        const QString text = result->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("\none")) && !text.contains(QStringLiteral("two")),
                 qPrintable(text));
        SetNotifyTarget(nullptr);
    }

    void warmPortalAnswersAgain()
    {
        if (refusal)
            QSKIP("the desktop refuses screenshots in this run");
        DesktopScreenGrabber desktop;
        QElapsedTimer clock;
        clock.start();
        const QImage screen = desktop.GrabPrimaryScreen();
        qInfo("the running portal gave the screen in %lld ms", clock.elapsed());
        QVERIFY2(!screen.isNull(), qPrintable(desktop.FailureText()));
    }

    void refusalIsToldOverTheMainWindow()
    {
        if (!refusal)
            QSKIP("the desktop allows screenshots in this run");
        DecodePage page(std::make_unique<TestFrameSource>());
        page.tickTimer()->stop();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        bool overlayShown = false;
        WhenOverlayShows([&overlayShown](CScreenCapDlg&) { overlayShown = true; });
        page.findChild<QPushButton*>(QString::number(DecodePage::IDC_SCREENSHOT_DECODE))->click();

        QVERIFY(!overlayShown);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("桌面拒绝了截图请求")),
                 qPrintable(messages[0]));
        QCOMPARE(parents.value(0), page.window());
        QVERIFY(page.isVisible());
        QVERIFY(!QFile::exists(AppFile("/cs.bmp")));
        if (!OnGnomeSession())
            return;
        // The command the message gives forgets GNOME's stored answer.
        QVERIFY2(messages[0].contains(QLatin1String(GnomeResetCommand)), qPrintable(messages[0]));
        QCOMPARE(QProcess::execute(QStringLiteral("sh"),
                                   {QStringLiteral("-c"), QLatin1String(GnomeResetCommand)}),
                 0);
        QProcess lookup;
        lookup.start(QStringLiteral("gdbus"),
                     {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
                      QStringLiteral("--object-path"),
                      QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                      QStringLiteral("--method"),
                      QStringLiteral("org.freedesktop.impl.portal.PermissionStore.Lookup"),
                      QStringLiteral("screenshot"), QStringLiteral("screenshot")});
        QVERIFY(lookup.waitForFinished());
        const QByteArray stored = lookup.readAllStandardOutput();
        QVERIFY2(!stored.contains("'no'"), stored.constData());
    }

private:
    // Plays a pointer script on the 1280 x 1024 desktop that wayland_session.sh starts, while
    // this program keeps taking its events.
    bool Pointer(const char* steps)
    {
        pointer.write(steps);
        pointer.write("\n");
        QElapsedTimer clock;
        clock.start();
        while (!pointer.canReadLine() && pointer.state() == QProcess::Running &&
               clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            pointer.waitForReadyRead(10);
        }
        return pointer.readLine() == "done\n";
    }

    // The compositor gives the pointer to a window only once it has placed it, which may be a
    // moment after Qt reports the window full screen; a press before that lands on the window
    // that was under the pointer. Wiggles the pointer until the window has it.
    bool PointerReaches(QWidget& window)
    {
        for (int step = 0; step < 50 && !window.underMouse(); ++step) {
            if (!Pointer(step % 2 == 0 ? "move 21 21" : "move 20 20"))
                return false;
            QTest::qWait(100);
        }
        return window.underMouse();
    }

    bool refusal = false;
    QSize monitor;
    QProcess pointer;
    QTemporaryDir dir;
    QLabel poster;
    QStringList messages;
    QList<QWidget*> parents;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScreenshotWaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screenshot_wayland_test.moc"
