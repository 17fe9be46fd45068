// The screenshot decode on a large real X screen (2560 x 1600): a region larger than the engine
// reads at once, and the whole screen, selected with real pointer input, are decoded.

#include "capture/screen/screen_cap_dlg.h"
#include "pages/decode/decode_page.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "tests/capture/camera/test_frame_source.h"
#include "tests/capture/screen/overlay_script.h"
#include "tests/capture/screen/x11_test_main.h"
#include "tests/decode/gray_image.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The whole-screen row depends on this size: its last corner, 2559, 1599, is the bottom-right
// pixel. initTestCase stops the run if the X server's screen is different.
constexpr QSize kScreen(2560, 1600);
// The code stands right of and below the page, well inside every selection.
const QPoint PosterAt(1500, 900);

QStringList Args(const QString& text)
{
    return text.split(QLatin1Char(' '));
}

QImage CodePicture(const char* text, int modulePixels)
{
    const GrayImage gray = EncodeSymbolImage(text, modulePixels);
    QImage picture(gray.width, gray.height, QImage::Format_Grayscale8);
    // Copied row by row because the two layouts differ: gray.pixels has its rows packed without
    // gaps, while QImage pads each row to a multiple of 4 bytes, so a width of 75 takes 76. The
    // index is computed in size_t so that a large picture cannot overflow int.
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x)
            picture.scanLine(y)[x] = gray.pixels[std::size_t(y) * std::size_t(gray.width) + x];
    return picture;
}

} // namespace

// One page and one poster serve all rows of the single test. The poster stays in place, and only
// the dragged corners change, so every selection has to contain it.
class ScreenshotLargeXvfbTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
        QVERIFY(dir.isValid());
        SetAppDir(dir.path());
        SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages << text; });

        // Each module of the code is 3 pixels wide, so the code stays small within the large
        // regions.
        const QImage code = CodePicture("large screen", 3);
        poster.setWindowFlags(Qt::FramelessWindowHint);
        poster.setPixmap(QPixmap::fromImage(code));
        poster.setGeometry(QRect(PosterAt, code.size()));
        poster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&poster));

        page = std::make_unique<DecodePage>(std::make_unique<TestFrameSource>());
        // Timed camera grabs could otherwise put their own picture or result on the page between
        // the click and the checks.
        page->tickTimer()->stop();
        SetNotifyTarget(page.get());
        page->move(40, 40);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    void cleanupTestCase()
    {
        // Cleared first, since it points at the page that the next line destroys.
        SetNotifyTarget(nullptr);
        page.reset();
        SetMessageSink({});
    }

    // The selection's corners, dragged from the first to the second; the region's size.
    void regionIsDecoded_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QSize>("region");
        QTest::newRow("1800 x 1250") << QPoint(400, 300) << QPoint(2200, 1550) << QSize(1800, 1250);
        QTest::newRow("whole screen") << QPoint(0, 0) << QPoint(2559, 1599) << QSize(2559, 1599);
    }
    void regionIsDecoded()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QSize, region);
        auto* result = page->findChild<QPlainTextEdit*>(QString::number(DecodePage::IDC_RESULT));
        QVERIFY(result);
        // Both rows decode the same text. Without this, the result of the first row would satisfy
        // the checks of the second before its own decode had finished.
        result->setPlainText(QStringLiteral("older result"));
        messages.clear();

        // The midpoint serves twice: as a stop on the way, so that the drag arrives as more than
        // one move, and as the place of the double-click, far from the handles. For the first row
        // it is 1300, 925.
        const QPoint inside = (from + to) / 2;
        WhenOverlayShows([&](CScreenCapDlg& overlay) {
            // Each arg() fills the lowest numbered marker left, so the calls must keep the order
            // start, midpoint, end. Press and release go in one command because nothing is checked
            // in mid-drag.
            QVERIFY(Xdo(Args(QStringLiteral("mousemove %1 %2 mousedown 1 mousemove %3 %4 "
                                            "mousemove %5 %6 mouseup 1")
                                 .arg(from.x())
                                 .arg(from.y())
                                 .arg(inside.x())
                                 .arg(inside.y())
                                 .arg(to.x())
                                 .arg(to.y()))));
            // The double-click may be sent only after the release has arrived, or it would fall
            // into a drag still going on.
            QTRY_VERIFY(overlay.hasSelection() && !overlay.rubberBanding());
            QVERIFY(Xdo(Args(QStringLiteral("mousemove %1 %2 click --repeat 2 --delay 60 1")
                                 .arg(inside.x())
                                 .arg(inside.y()))));
            QTRY_VERIFY(!overlay.isVisible());
        });
        page->findChild<QPushButton*>(QString::number(DecodePage::IDC_SCREENSHOT_DECODE))->click();

        QVERIFY(page->pictureShown());
        // The file is read back to check the size of what was stored, independently of what the
        // page shows.
        QCOMPARE(QImage(AppFile("/cs.bmp")).size(), region);
        // The decoded text may arrive after click() has returned, so it is waited for; on failure
        // the box's content is printed.
        QTRY_VERIFY2(result->toPlainText().startsWith(QStringLiteral("解码信息 1 :")),
                     qPrintable(result->toPlainText()));
        QVERIFY2(result->toPlainText().contains(QStringLiteral("large screen")),
                 qPrintable(result->toPlainText()));
        // A decode that gave up on the large picture with a message would be caught here, with the
        // message as the reason.
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    }

private:
    QTemporaryDir dir;
    QLabel poster;
    std::unique_ptr<DecodePage> page;
    QStringList messages;
};

int main(int argc, char** argv)
{
    return RunOnX11Desktop<ScreenshotLargeXvfbTest>(argc, argv);
}

#include "screenshot_large_xvfb_test.moc"
