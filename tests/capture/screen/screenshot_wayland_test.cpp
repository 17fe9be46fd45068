// The screenshot decode as a native Wayland client of a real compositor, run by
// wayland_session.sh: a window of the test shows two QR codes, the decode page's "截图解码"
// hides the page and takes the screen through the real screenshot portal, the overlay covers the
// screen full screen, a selection of the whole screen is captured, and the codes' texts reach the
// page. The headless compositor has no input devices, so the selection is made with mouse events
// given to the overlay inside the process.

#include "capture/camera/test_frame_source.h"
#include "capture/screen/screen_cap_dlg.h"
#include "capture/screen/screen_captured.h"
#include "capture/screen/screen_grabber.h"
#include "capture/screen/screenshot_flow.h"
#include "pages/decode/decode_page.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "tests/capture/screen/mouse_input.h"
#include "tests/capture/screen/overlay_script.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

class ScreenshotWaylandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QtOnWayland(), "run by wayland_session.sh");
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
    void cleanupTestCase() { SetMessageSink({}); }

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
            LeftPress(&overlay, {10, 10});
            LeftDrag(&overlay, {screen.width() - 10, screen.height() - 10});
            LeftRelease(&overlay, {screen.width() - 10, screen.height() - 10});
            LeftDoubleClick(&overlay, {screen.width() / 2, screen.height() / 2});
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
        QElapsedTimer clock;
        clock.start();
        const QImage screen = CurrentScreenGrabber().GrabPrimaryScreen();
        qInfo("the running portal gave the screen in %lld ms", clock.elapsed());
        QVERIFY2(!screen.isNull(), qPrintable(CurrentScreenGrabber().FailureText()));
    }

private:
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
