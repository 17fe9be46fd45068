// The screenshot decode as a native Wayland client of a real compositor, or as an X11 client
// of its Xwayland, run by wayland_session.sh: a window of the test shows two QR codes, the
// decode page's "截图解码" hides the page and takes the screen through the real screenshot
// portal, the overlay covers the screen full screen, real pointer input (a virtual pointer, the
// headless seat having none) selects most of the screen and double-clicks, and the codes' texts
// reach the page.

#include "capture/camera/test_frame_source.h"
#include "capture/screen/screen_cap_dlg.h"
#include "capture/screen/screen_captured.h"
#include "capture/screen/screen_grabber.h"
#include "capture/screen/screenshot_flow.h"
#include "pages/decode/decode_page.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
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

class ScreenshotWaylandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(InWaylandSession(), "run by wayland_session.sh");
        QCOMPARE(QtOnWayland(), qEnvironmentVariableIsEmpty("QRTOOL_XWAYLAND"));
        // The pointer exists before any window, as a real one would.
        pointer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pointer.start(QStringLiteral(WAYLAND_POINTER_PROGRAM),
                      {QStringLiteral("1280"), QStringLiteral("1024")});
        QVERIFY(pointer.waitForStarted());
        QVERIFY(Pointer("move 1 1"));
        QVERIFY(dir.isValid());
        SetAppDir(dir.path());
        SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages << text; });

        const QImage codes(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/two_plain.png"));
        QVERIFY(!codes.isNull());
        poster.setPixmap(QPixmap::fromImage(codes.scaled(codes.size() * 3)));
        poster.setAlignment(Qt::AlignCenter);
        poster.setStyleSheet(QStringLiteral("background: white"));
        poster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&poster));
    }
    void cleanupTestCase()
    {
        SetMessageSink({});
        pointer.closeWriteChannel();
        pointer.waitForFinished();
    }

    void wholeScreenIsTakenThroughThePortalAndDecoded()
    {
        CTestDlg page(std::make_unique<TestFrameSource>());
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
        page.findChild<QPushButton*>(QString::number(CTestDlg::IDC_SCREENSHOT_DECODE))->click();
        qInfo("overlay shown %lld ms after the click through the portal (cold), of which %d ms "
              "wait for the window to hide",
              shownMs, HideSettleMs);

        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0)));
        QCOMPARE(ScreenCaptured, 1);
        QCOMPARE(frozen.deviceIndependentSize().toSize(), screen);
        QVERIFY(page.isVisible());
        QVERIFY(QFile::exists(AppFile("/cs.bmp")));
        QVERIFY(page.framePictureShown);
        // The codes' texts in the page's result box.
        auto* result = page.findChild<QPlainTextEdit*>(QString::number(CTestDlg::IDC_RESULT));
        QTRY_VERIFY(result->toPlainText().startsWith(QStringLiteral("解码信息 1 :")));
        const QString text = result->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("\none\n")) && text.contains(QStringLiteral("\ntwo")),
                 qPrintable(text));
        SetNotifyTarget(nullptr);
    }

    void warmPortalAnswersAgain()
    {
        DesktopScreenGrabber desktop;
        QElapsedTimer clock;
        clock.start();
        const QImage screen = desktop.GrabPrimaryScreen();
        qInfo("the running portal gave the screen in %lld ms", clock.elapsed());
        QVERIFY2(!screen.isNull(), qPrintable(desktop.FailureText()));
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

    QProcess pointer;
    QTemporaryDir dir;
    QLabel poster;
    QStringList messages;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScreenshotWaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screenshot_wayland_test.moc"
