// The screenshot decode on a real X server: a window of the test shows two QR codes, the decode
// page's "截图解码" hides the page, the overlay freezes the real screen, real pointer and key
// input (xdotool) selects the codes and double-clicks, and the page shows the decoded texts.
// With QRTOOL_SCREENSHOT_DIR set, screenshots of the overlay and of the page are written there.

#include "capture/screen/screen_cap_dlg.h"
#include "pages/decode/decode_page.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "tests/capture/camera/test_frame_source.h"
#include "tests/capture/screen/overlay_script.h"
#include "tests/capture/screen/x11_test_main.h"
#include "tests/common/small_tmpfs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// The press points and expected rectangles in the tests are literal numbers that belong to this
// position, such as the press at 690, 590, ten pixels left of and above it, so moving the poster
// means changing them too.
const QPoint PosterAt(700, 600); // where the codes are shown on the screen
const QPoint PageAt(40, 40);

QStringList Args(const char* text)
{
    // Splits at every single space and keeps empty parts, so two spaces in a row would hand
    // xdotool an empty argument.
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

// Saves what the screen shows when screenshots were asked for.
void Screenshot(const char* name)
{
    const QString dir = qEnvironmentVariable("QRTOOL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // execute() returns when the import program has ended, so the picture is taken before the test
    // sends its next input.
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 dir + QLatin1Char('/') + QLatin1String(name)});
}

// The share of pixels two pictures have in common inside area.
double SameShare(const QImage& a, const QImage& b, const QRect& area)
{
    int same = 0;
    // The pixel 0, 0 of b is matched with the pixel of a at the area's top-left corner. The area
    // must lie inside a, be no larger than b and not be empty, as its size is the divisor below.
    // bottom() and right() name the last row and column themselves, hence the <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            same += a.pixel(x, y) == b.pixel(x - area.left(), y - area.top());
    return double(same) / (area.width() * area.height());
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and they share one page and one
// poster. The cancel test has to stay first: it expects no cs.bmp and no picture on the page,
// which no longer holds after a capture. Each test hands its input script to WhenOverlayShows
// before it clicks the button, and looks at the page right after click() returns.
class ScreenshotDecodeXvfbTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        SetAppDir(dir.path());
        SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages << text; });

        QImage codes(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/two_plain.png"));
        QVERIFY(!codes.isNull());
        poster.setWindowFlags(Qt::FramelessWindowHint);
        // The default scaling repeats pixels without smoothing, so the doubled codes keep hard
        // edges.
        poster.setPixmap(QPixmap::fromImage(codes.scaled(codes.size() * 2)));
        poster.setGeometry(QRect(PosterAt, codes.size() * 2));
        poster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&poster));

        page = std::make_unique<DecodePage>(std::make_unique<TestFrameSource>());
        page->tickTimer()->stop(); // no timed camera grabs may interleave with the screen decode
        SetNotifyTarget(page.get());
        page->move(PageAt);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    void cleanupTestCase()
    {
        // The target was given as a bare pointer to the page, so it is cleared before the page is
        // destroyed.
        SetNotifyTarget(nullptr);
        page.reset();
        SetMessageSink({});
    }

    void escapeCancelsWithoutTouchingAnything()
    {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // A QVERIFY that fails in this script returns from the lambda only; the checks after the
        // click still run.
        WhenOverlayShows([](CScreenCapDlg& overlay) {
            QVERIFY(Xdo(Args("mousemove 300 300 mousedown 1 mousemove 350 340 mousemove 400 380 "
                             "mouseup 1")));
            // The input comes back through the X server some time after xdotool was started, so
            // the state is polled while events are processed.
            QTRY_VERIFY(overlay.hasSelection() && !overlay.rubberBanding());
            QVERIFY(Xdo(Args("key Escape")));
            // The first Escape drops the selection, the second closes the overlay. Waiting in
            // between shows that the first one had its own effect.
            QTRY_VERIFY(!overlay.hasSelection());
            QVERIFY(Xdo(Args("key Escape")));
            QTRY_VERIFY(!overlay.isVisible());
        });
        button(DecodePage::IDC_SCREENSHOT_DECODE)->click();
        QVERIFY(page->isVisible());
        QVERIFY(!QFile::exists(AppFile("/cs.bmp")));
        QVERIFY(!page->pictureShown());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void selectedCodesAreDecodedAndShown()
    {
        // Timed grabs that were on are switched off by the screenshot decode.
        control<QCheckBox>(DecodePage::IDC_PREVIEW)->click();
        control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->click();
        QVERIFY(page->autoDecodeOn());

        const QRect pageArea = page->frameGeometry();
        // grab() renders the widget without its window frame, and has to run before the click,
        // while the page looks as it did on screen. Both pictures are converted to RGB32 so that a
        // differing alpha value cannot make equal colours count as different.
        const QImage pageLook = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        WhenOverlayShows([&](CScreenCapDlg& overlay) {
            // The page had left the screen before it was frozen.
            const QImage frozen = overlay.frozenScreen().convertToFormat(QImage::Format_RGB32);
            QVERIFY(SameShare(frozen, pageLook, QRect(pageArea.topLeft(), pageLook.size())) < 0.5);

            const QPoint press = PosterAt - QPoint(10, 10);
            QVERIFY(
                Xdo({QStringLiteral("mousemove"), QString::number(press.x()),
                     QString::number(press.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
                     QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("700"),
                     QStringLiteral("mousemove"), QStringLiteral("1174"), QStringLiteral("842")}));
            // The selection starts 4 pixels right of and below the press, 690 + 4 = 694 and 590 +
            // 4 = 594, and ends at the pointer. The button is still down here, which is why the
            // info is expected to show.
            QTRY_COMPARE(overlay.tracker().rect, (TrackRect{694, 594, 1174, 842}));
            QVERIFY(overlay.showInfo());
            QTest::qWait(100);
            Screenshot("overlay_selecting.png");
            QVERIFY(Xdo(Args("mouseup 1")));
            QTRY_VERIFY(!overlay.showInfo());
            // Widen it by its bottom-right handle: a drag with the pointer really grabbed.
            QVERIFY(Xdo(Args("mousemove 1175 843 mousedown 1 mousemove 1180 850 "
                             "mousemove 1190 860 mouseup 1")));
            // The edges move by the pointer's travel, not to the pointer: from 1175 to 1190 is 15,
            // so 1174 becomes 1189, and from 843 to 860 is 17, so 842 becomes 859.
            QTRY_COMPARE(overlay.tracker().rect, (TrackRect{694, 594, 1189, 859}));
            QTRY_COMPARE(QWidget::mouseGrabber(), nullptr);
            QTest::qWait(100);
            Screenshot("overlay_selected.png");
            QVERIFY(Xdo(Args("mousemove 900 700 click --repeat 2 --delay 60 1")));
            QTRY_VERIFY(!overlay.isVisible());
        });
        button(DecodePage::IDC_SCREENSHOT_DECODE)->click();

        QVERIFY(page->isVisible());
        QVERIFY(!page->autoDecodeOn());
        QVERIFY(!control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->isChecked());
        QFile file(AppFile("/cs.bmp"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A BMP has 54 bytes of headers, then 4 bytes for each pixel at 32 bits. The size is 1189
        // - 694 = 495 by 859 - 594 = 265, which makes 524754 bytes.
        QCOMPARE(file.size(), 54 + 4 * 495 * 265);
        QVERIFY(page->pictureShown());
        QCOMPARE(page->shownPicture().NaturalSize(), QSize(495, 265));

        auto* result = control<QPlainTextEdit>(DecodePage::IDC_RESULT);
        QTRY_VERIFY(result->toPlainText().startsWith(QStringLiteral("解码信息 1 :")));
        // With the blank lines dropped, each code leaves a heading and its text, so two codes give
        // four lines.
        QStringList lines = result->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[2], QStringLiteral("解码信息 2 :"));
        // Which of the two codes is reported first is left open.
        const QStringList texts{lines[1], lines[3]};
        QVERIFY2(texts.contains(QStringLiteral("one")) && texts.contains(QStringLiteral("two")),
                 qPrintable(result->toPlainText()));
        QTest::qWait(200);
        Screenshot("decode_page_after.png");
        QVERIFY(messages.isEmpty());
    }

    // What may stand at cs.bmp where the capture is to be written, or a disk with no room.
    void workingFileIsNeverReadBackAndAFailedWriteIsSaid_data()
    {
        QTest::addColumn<QString>("squatter");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("link to another picture") << QStringLiteral("link");
        QTest::newRow("full disk") << QStringLiteral("full");
    }
    void workingFileIsNeverReadBackAndAFailedWriteIsSaid()
    {
        QFETCH(QString, squatter);
        SmallTmpfs disk("64k");
        QTemporaryDir own;
        QString folder = own.path();
        const QString other = own.filePath(QStringLiteral("other.png"));
        // Its size, unlike that of the capture, tells later whether this file was written over or
        // shown; its pixels do not matter.
        QImage(40, 30, QImage::Format_RGB32).save(other);
        if (squatter == QLatin1String("full")) {
            if (!disk.ok())
                QSKIP(disk.reason().c_str());
            folder = QString::fromStdString(disk.path());
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // Writes blocks until one is refused, which leaves the small disk full.
            while (filler.write(QByteArray(4096, 'f')) > 0) {
            }
        }
        // AppFile must resolve to this row's folder from here on, so the switch comes before the
        // path is taken.
        SetAppDir(folder);
        const QString csBmp = AppFile("/cs.bmp");
        // Opening a FIFO that has no other end normally blocks, so a plain open of cs.bmp would
        // hang the click.
        if (squatter == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(csBmp).constData(), 0600), 0);
        if (squatter == QLatin1String("link"))
            QVERIFY(QFile::link(other, csBmp));
        // An older result on show, which must not stand as this capture's.
        auto* result = control<QPlainTextEdit>(DecodePage::IDC_RESULT);
        result->setPlainText(QStringLiteral("older result"));
        // The list gathers messages across all rows, and this row expects exactly one.
        messages.clear();

        WhenOverlayShows([&](CScreenCapDlg& overlay) {
            QVERIFY(Xdo(Args("mousemove 690 590 mousedown 1 mousemove 900 700 "
                             "mousemove 1174 842")));
            QTRY_COMPARE(overlay.tracker().rect, (TrackRect{694, 594, 1174, 842}));
            QVERIFY(Xdo(Args("mouseup 1")));
            QTRY_VERIFY(!overlay.showInfo());
            QVERIFY(Xdo(Args("mousemove 900 700 click --repeat 2 --delay 60 1")));
            QTRY_VERIFY(!overlay.isVisible());
        });
        button(DecodePage::IDC_SCREENSHOT_DECODE)->click();

        // Back at once (a FIFO is never opened), showing this capture, not what the name holds.
        QCOMPARE(page->shownPicture().NaturalSize(), QSize(480, 248));
        QTRY_VERIFY(result->toPlainText().startsWith(QStringLiteral("解码信息 1 :")));
        QVERIFY(result->toPlainText().contains(QStringLiteral("one")));
        // Said once, with the folder and the reason.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("cs.bmp")) && messages[0].contains(folder),
                 qPrintable(messages[0]));
        QVERIFY2(messages[0].contains(
                     squatter == QLatin1String("full")   ? QStringLiteral("磁盘空间不足")
                     : squatter == QLatin1String("link") ? QStringLiteral("链接")
                                                         : QStringLiteral("不是普通文件")),
                 qPrintable(messages[0]));
        // Writing through the link would have replaced this picture with one of 480 x 248.
        QCOMPARE(QImage(other).size(), QSize(40, 30));
        // The row's own folder goes away on return, so the shared one is put back.
        SetAppDir(dir.path());
    }

private:
    template <typename T> T* control(int id) const
    {
        // The page's controls carry their decimal id as object name. A missing one or a wrong type
        // ends the program here, so callers need no null check.
        T* found = page->findChild<T*>(QString::number(id));
        if (!found)
            qFatal("control %d not found", id);
        return found;
    }
    QPushButton* button(int id) const { return control<QPushButton>(id); }

    QTemporaryDir dir;
    QLabel poster;
    std::unique_ptr<DecodePage> page;
    QStringList messages;
};

int main(int argc, char** argv)
{
    return RunOnX11Desktop<ScreenshotDecodeXvfbTest>(argc, argv);
}

#include "screenshot_decode_xvfb_test.moc"
