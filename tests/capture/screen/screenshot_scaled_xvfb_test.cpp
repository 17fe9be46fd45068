// The screenshot decode on a real X server under a scaled screen (QT_SCALE_FACTOR set by the
// caller): a window of the test shows two QR codes pixel for pixel, real pointer input selects
// them in screen pixels, and cs.bmp must hold exactly the selected screen pixels at the screen's
// full resolution, decoded to the codes' texts.

#include "capture/handoff/decode_frame.h"
#include "capture/screen/screen_cap_dlg.h"
#include "capture/screen/screenshot_flow.h"
#include "platform/app_dir.h"
#include "tests/capture/screen/decoded_texts.h"
#include "tests/capture/screen/fake_screenshot_page.h"
#include "tests/capture/screen/overlay_script.h"
#include "tests/capture/screen/x11_test_main.h"
#include "tests/common/notify_recorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

QStringList At(const char* command, QPoint p)
{
    return {QString::fromLatin1(command), QString::number(p.x()), QString::number(p.y())};
}

int Device(int v, qreal scale)
{
    return int(std::lround(v * scale));
}

} // namespace

class ScreenshotScaledXvfbTest : public QObject {
    Q_OBJECT

private slots:
    void selectionReachesCsBmpInScreenPixels()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SetAppDir(dir.path());
        const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
        QVERIFY2(scale > 1.0, "run with QT_SCALE_FACTOR above 1");
        qInfo("device pixel ratio %g", scale);

        // The codes shown one picture pixel to one screen pixel, at a place whose screen pixel
        // position is whole at 1.25, 1.5 and 2.
        QImage codes(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/two_plain.png"));
        QVERIFY(!codes.isNull());
        QPixmap picture = QPixmap::fromImage(codes.scaled(codes.size() * 2));
        picture.setDevicePixelRatio(scale);
        QLabel poster;
        poster.setWindowFlags(Qt::FramelessWindowHint);
        poster.setPixmap(picture);
        const QPoint posterAt(400, 320);
        poster.setGeometry(QRect(posterAt, picture.deviceIndependentSize().toSize()));
        poster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&poster));
        const QRect posterPixels(posterAt * scale, picture.size());

        FakeScreenshotPage page;
        page.window.resize(300, 200);
        page.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        NotifyRecorder recorder;

        QImage frozen;
        TrackRect selection;
        QElapsedTimer sinceClick;
        qint64 overlayShownMs = -1;
        WhenOverlayShows([&](CScreenCapDlg& overlay) {
            overlayShownMs = sinceClick.elapsed();
            frozen = overlay.frozenScreen();
            const QPoint press = posterPixels.topLeft() - QPoint(16, 16);
            const QPoint to = posterPixels.bottomRight() + QPoint(16, 16);
            QStringList drag = At("mousemove", press);
            drag << QStringLiteral("mousedown") << QStringLiteral("1");
            drag << At("mousemove", (press + to) / 2) << At("mousemove", to);
            QVERIFY(Xdo(drag));
            QTRY_VERIFY(overlay.rubberBanding() &&
                        overlay.tracker().rect.right == qRound(to.x() / scale));
            QVERIFY(Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
            QTRY_VERIFY(!overlay.rubberBanding());
            selection = overlay.tracker().rect.normalized();
            QStringList click = At("mousemove", posterPixels.center());
            click << QStringLiteral("click") << QStringLiteral("--repeat") << QStringLiteral("2")
                  << QStringLiteral("--delay") << QStringLiteral("60") << QStringLiteral("1");
            QVERIFY(Xdo(click));
            QTRY_VERIFY(!overlay.isVisible());
        });
        sinceClick.start();
        const QImage region = RunScreenshotDecode(page);
        qInfo("overlay shown %lld ms after the click, of which %d ms wait for the window to hide",
              overlayShownMs, HideSettleMs);

        QVERIFY(!region.isNull());
        // The frozen picture is the whole screen at its full resolution: the X server's screen
        // as qrtool_add_xvfb_test starts it.
        QCOMPARE(frozen.size(), QSize(1280, 1024));
        QCOMPARE(frozen.devicePixelRatio(), scale);

        // cs.bmp holds the screen pixels between the selection's edges, nothing resampled.
        const QRect pixels(
            QPoint(Device(selection.left, scale), Device(selection.top, scale)),
            QPoint(Device(selection.right, scale) - 1, Device(selection.bottom, scale) - 1));
        QVERIFY(pixels.contains(posterPixels));
        QFile file(AppFile("/cs.bmp"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), 54 + 4 * pixels.width() * pixels.height());
        QImage stored;
        QVERIFY(stored.loadFromData(file.readAll(), "BMP"));
        QImage expected = frozen.copy(pixels);
        expected.setDevicePixelRatio(1.0);
        QCOMPARE(stored.convertToFormat(QImage::Format_RGB32),
                 expected.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(page.shown, QList<QSize>{pixels.size()});

        QCOMPARE(recorder.codes(), QVector<int>{NOTIFY_RESULTS});
        QCOMPARE(DecodedTexts(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    }
};

int main(int argc, char** argv)
{
    return RunOnX11Desktop<ScreenshotScaledXvfbTest>(argc, argv);
}

#include "screenshot_scaled_xvfb_test.moc"
