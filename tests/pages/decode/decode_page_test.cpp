// The decode page driven through its controls with the test camera: preview, grabs by hand and
// by timer, results in each output encoding, the picture area and the messages.
#include "capture/camera/frame_file.h"
#include "capture/camera/grab_request.h"
#include "capture/handoff/decode_frame.h"
#include "pages/decode/decode_page.h"
#include "pages/display/picture_area.h"
#include "platform/app_dir.h"
#include "platform/gbk.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "platform/window_title.h"
#include "qrencode/qr_symbol.h"
#include "tests/capture/camera/test_frame_source.h"
#include "tests/common/small_tmpfs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;

// A white camera picture with a symbol image drawn on it.
QImage FrameWith(const QImage& symbol)
{
    // The symbol starts at (40, 40), so it must fit in 280 by 200 pixels or its right or lower
    // edge is cut off and it no longer decodes.
    QImage frame(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter painter(&frame);
    painter.drawImage(40, 40, symbol);
    return frame;
}

QImage Fixture(const char* name)
{
    // A fixture that cannot be loaded gives a null image, which draws nothing: the frame is then
    // plain white and the test fails later, for want of a decoded symbol.
    return FrameWith(QImage(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/") + name));
}

// A byte-mode symbol of the given bytes, 4 pixels a module, with a quiet zone.
QImage EncodedFrame(const QByteArray& bytes)
{
    // Lets a test choose the exact bytes in the symbol, which the encoding tests need. If encoding
    // fails, the image stays null and the caller gets a white frame, not an error.
    const QrSymbolOwner symbolOwner = NewQrSymbol();
    QrSymbol* symbol = symbolOwner.get();
    symbol->symbology = QrSymbologyQrCode;
    symbol->inputMode = QrInputBytes;
    const int status = EncodeQrSymbol(symbol, bytes.constData(), static_cast<int>(bytes.size()));
    QImage image;
    if (status == QrStatusOk) {
        // Four quiet modules on either side make the 8. A 21-module symbol gives (21 + 8) * 4 =
        // 116 pixels; the largest that fits below row 40 of the frame has 41 modules, 196 pixels.
        const int side = (symbol->width + 8) * 4;
        image = QImage(side, side, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The + 4 skips the quiet zone: module (0, 0) fills pixels 16 to 19 both ways, and light
        // modules keep the white fill.
        for (int row = 0; row < symbol->rows; ++row)
            for (int column = 0; column < symbol->width; ++column)
                if (QrModuleDark(*symbol, row, column))
                    for (int dy = 0; dy < 4; ++dy)
                        for (int dx = 0; dx < 4; ++dx)
                            image.setPixel((column + 4) * 4 + dx, (row + 4) * 4 + dy,
                                           qRgb(0, 0, 0));
    }
    return FrameWith(image);
}

QImage BlankFrame()
{
    QImage frame(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    frame.fill(Qt::white);
    return frame;
}

// Tells a picture with a symbol on it from an empty one. The limit of 64 is far below white and
// light greys, so a plain background does not count; a null image has no pixels to visit and gives
// false.
bool HasDarkPixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 64)
                return true;
    return false;
}

} // namespace

// Each test makes its own page, works it through its controls and reads the outcome from the
// result text, messages_ and sounds_. Decoding runs through notifications handled by the event
// loop, so checks on its outcome wait with QTRY macros, while checks on button states right after
// a click do not need to.
class DecodePageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initialState();
    void noCamera_data();
    void noCamera();
    void cameraAnnouncedSoonAfterListingSaysNothing();
    void slowCameraStackHoldsOnlyTheList();
    void manualGrabShowsFrameAndResults();
    void failedPreviewStartLeavesPageStopped();
    void timedGrabs_data();
    void timedGrabs();
    void timedGrabDecodes();
    void stoppingPreviewEndsTimedGrabsAndClearsPicture();
    void autoDecodeNeedsPreview();
    void autoDecodeNeedsInterval();
    void encodingSwitchBeforeDecodeDoesNothing();
    void encodingSwitchRerendersResults();
    void nothingFoundAfterSuccess();
    void screenshotDecodeDisarmsTimedGrabs();
    void showRequestShowsPage();
    void cameraTroubleStopsPreview_data();
    void cameraTroubleStopsPreview();
    void stallCuredByRestartKeepsPreview();
    void cameraPluggedInAfterStart();
    void otherCameraRemovedDuringPreview();
    void unwritableFrameFileStillShowsAndDecodesEachNewFrame_data();
    void unwritableFrameFileStillShowsAndDecodesEachNewFrame();

private:
    // A page on the test camera; the real one-second timer is stopped, ticks are driven.
    std::unique_ptr<DecodePage> makePage(std::optional<QStringList> devices = QStringList{"Cam"});
    void startPreview();
    void grabAndWait();

    // The page gives its controls their numeric id as object name, and findChild matches both name
    // and type: asking for an id with the wrong T yields null.
    template <typename T> T* control(int id) const
    {
        return page_->findChild<T*>(QString::number(id));
    }
    // The text comes back with "\n" line ends whatever was put in, which is why the tests convert
    // the "\r\n" of HelpText() before comparing.
    QString resultText() const
    {
        return control<QPlainTextEdit>(DecodePage::IDC_RESULT)->toPlainText();
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<DecodePage> page_;
    // Not owned: the page holds the source, so this pointer is good only while page_ is.
    // makePage() sets it anew.
    TestFrameSource* source_ = nullptr;
    QStringList messages_;
    // Counts calls of the sound callback given to the page. It rises when results are shown, also
    // when the same results are shown again in another encoding, but not when nothing was found,
    // so tests use it to know that a result display has finished.
    int sounds_ = 0;
};

void DecodePageTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    SetAppDir(dir_->path());
    messages_.clear();
    sounds_ = 0;
    // Stands in for the message boxes, which would otherwise hold up the test. If the icon check
    // fails, QCOMPARE returns from this lambda alone: the test is marked failed, the text is not
    // recorded, and the test function runs on.
    SetMessageSink([this](QWidget*, const QString& text, MessageIcon icon) {
        // Only a working file that cannot be written is a warning; the rest are errors.
        if (!text.startsWith(QStringLiteral("无法写入工作文件")))
            QCOMPARE(icon, MessageIcon::Error);
        messages_ << text;
    });
    // The result count and the grab flag live outside the page, so values left by the test before
    // would otherwise carry over into the new page.
    ResetDecodeResultCount();
    GrabRequested.store(false);
}

void DecodePageTest::cleanup()
{
    // The page is destroyed here and not left to the next makePage(), so that neither it nor its
    // camera runs on between tests; the globals that refer to the page or to this object are then
    // emptied.
    page_.reset();
    SetNotifyTarget(nullptr);
    SetMessageSink({});
    GrabRequested.store(false);
}

std::unique_ptr<DecodePage> DecodePageTest::makePage(std::optional<QStringList> devices)
{
    auto source = std::make_unique<TestFrameSource>(std::move(devices));
    // Taken before the move below, after which the local unique_ptr is null.
    source_ = source.get();
    auto page = std::make_unique<DecodePage>(std::move(source), [this] { ++sounds_; });
    // From here on timerTicks() grows only by a test's own OnTimer() calls, which makes the tick
    // at which a grab is asked for exact.
    page->tickTimer()->stop();
    // Without a target, the frame, decode and show notifications would not reach this page.
    SetNotifyTarget(page.get());
    // The cameras are listed from the event loop, once the camera has answered.
    if (!QTest::qWaitFor([&page] { return page->camerasListed(); }))
        qWarning("the page never listed the cameras");
    // The page is returned even if the wait ran out. QVERIFY cannot be used in a function with a
    // return value, so a page without its list fails in the checks of the test that asked for it.
    return page;
}

void DecodePageTest::startPreview()
{
    // A click toggles, so the preview must be stopped when this is called; on a running one it
    // would stop it and the next check would fail. A failed check returns from this helper, not
    // from the test.
    control<QCheckBox>(DecodePage::IDC_PREVIEW)->click();
    QVERIFY(page_->previewRunning());
    QVERIFY(source_->running());
}

// Clicks "视频解码" and waits for the grab's frame and decode notifications to be handled.
void DecodePageTest::grabAndWait()
{
    // click() does nothing on a disabled button, so the preview must be running and timed grabs
    // must be off.
    control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->click();
    // The order matters: the flag falls once a frame has taken the request, and only then is there
    // a grab for waitForGrab() to wait on. Its notifications are still queued at that point, and
    // processEvents() delivers them.
    QTRY_VERIFY(!GrabRequested.load());
    page_->camera().waitForGrab();
    QCoreApplication::processEvents();
}

void DecodePageTest::initialState()
{
    page_ = makePage();
    QCOMPARE(page_->windowTitle(), WindowTitle());
    QVERIFY(messages_.isEmpty());

    auto* encodings = control<QComboBox>(DecodePage::IDC_OUTPUT_ENCODING);
    QCOMPARE(encodings->count(), 3);
    QCOMPARE(encodings->itemText(0), QStringLiteral("UTF8编码"));
    QCOMPARE(encodings->itemText(1), QStringLiteral("UNICODE编码"));
    QCOMPARE(encodings->itemText(2), QStringLiteral("中文编码"));
    QCOMPARE(encodings->currentIndex(), 2);

    auto* devices = control<QComboBox>(DecodePage::IDC_VIDEO_DEVICES);
    QCOMPARE(devices->count(), 1);
    QCOMPARE(devices->currentIndex(), 0);

    auto* interval = control<QLineEdit>(DecodePage::IDC_INTERVAL);
    QCOMPARE(interval->text(), QStringLiteral("1"));
    QCOMPARE(interval->maxLength(), 1);
    QTest::keyClicks(interval, "x"); // digits only
    QCOMPARE(interval->text(), QStringLiteral("1"));

    auto* preview = control<QCheckBox>(DecodePage::IDC_PREVIEW);
    auto* autoDecode = control<QCheckBox>(DecodePage::IDC_AUTO_DECODE);
    QCOMPARE(preview->text(), QStringLiteral("启动预览"));
    QVERIFY(preview->isEnabled() && !preview->isChecked());
    QCOMPARE(autoDecode->text(), QStringLiteral("自动解码"));
    QVERIFY(!autoDecode->isEnabled() && !autoDecode->isChecked());
    QVERIFY(!control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());
    QVERIFY(control<QPushButton>(DecodePage::IDC_SCREENSHOT_DECODE)->isEnabled());
    QVERIFY(control<QWidget>(DecodePage::IDC_PREVIEW_AREA));
    QVERIFY(control<PictureArea>(DecodePage::IDC_PICTURE));

    QCOMPARE(resultText(), QString(DecodePage::HelpText()).replace("\r\n", "\n"));
    QVERIFY(!page_->pictureShown());
    QVERIFY(!page_->previewRunning() && !page_->autoDecodeOn());

    // The one-second timer counts ticks whether or not grabs are armed.
    auto fresh = std::make_unique<DecodePage>(std::make_unique<TestFrameSource>());
    // This page is made without makePage(), which would have stopped the timer. No event loop runs
    // between here and the count below, so the real timer cannot add a tick and the two direct
    // calls give exactly 2.
    QVERIFY(fresh->tickTimer()->isActive());
    QCOMPARE(fresh->tickTimer()->interval(), 1000);
    fresh->OnTimer();
    fresh->OnTimer();
    QCOMPARE(fresh->timerTicks(), 2);
    QVERIFY(!GrabRequested.load());
}

void DecodePageTest::noCamera_data()
{
    // An empty list means that listing worked and found nothing; an empty optional means that
    // listing itself failed. The page must treat both alike.
    QTest::addColumn<std::optional<QStringList>>("devices");
    QTest::newRow("no device") << std::optional<QStringList>(QStringList());
    QTest::newRow("cannot enumerate") << std::optional<QStringList>();
}

void DecodePageTest::noCamera()
{
    QFETCH(std::optional<QStringList>, devices);
    page_ = makePage(devices);
    // Not at the first listing: providers may still be announcing the cameras present.
    QVERIFY(messages_.isEmpty());
    // makePage() returns as soon as the cameras are listed, before the page gives up waiting for
    // one, so the message is still to come here.
    QTRY_COMPARE(messages_, QStringList{QStringLiteral("无法获取摄像头信息")});
    QVERIFY(!control<QCheckBox>(DecodePage::IDC_PREVIEW)->isEnabled());
    QVERIFY(!control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());
    QVERIFY(!control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->isEnabled());
    QVERIFY(control<QPushButton>(DecodePage::IDC_SCREENSHOT_DECODE)->isEnabled());
    // Said once, however the list changes afterwards.
    source_->setDevices(devices);
    // Longer than the page's wait for a camera, so a second message set off by the list change
    // would have arrived by now.
    QTest::qWait(2500);
    QCOMPARE(messages_.size(), 1);
}

void DecodePageTest::cameraAnnouncedSoonAfterListingSaysNothing()
{
    page_ = makePage(QStringList());
    auto* preview = control<QCheckBox>(DecodePage::IDC_PREVIEW);
    QVERIFY(!preview->isEnabled());
    // Well inside the page's wait for a camera: the device turns up late, but before the page
    // would complain.
    QTest::qWait(300);
    source_->setDevices(QStringList{"USB 摄像头"});
    // Checked without running the event loop: the new list takes effect within setDevices().
    QVERIFY(preview->isEnabled());
    QTest::qWait(2500); // past the wait for a camera
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
    startPreview();
}

void DecodePageTest::slowCameraStackHoldsOnlyTheList()
{
    // The page is built by hand because makePage() would wait for the very listing this test wants
    // to look at before it is done. The delay is set before the page gets the source, so that it
    // covers the first listing.
    auto source = std::make_unique<TestFrameSource>(QStringList{"Cam"});
    source->setPrepareDelay(std::chrono::milliseconds(1500));
    source_ = source.get();
    page_ = std::make_unique<DecodePage>(std::move(source), [] {});
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    // The page is up and works while the camera stack is still starting.
    auto* preview = control<QCheckBox>(DecodePage::IDC_PREVIEW);
    auto* devices = control<QComboBox>(DecodePage::IDC_VIDEO_DEVICES);
    QVERIFY(!page_->camerasListed());
    QCOMPARE(devices->count(), 0);
    QVERIFY(!preview->isEnabled());
    QVERIFY(control<QPushButton>(DecodePage::IDC_SCREENSHOT_DECODE)->isEnabled());
    source_->setDevices(QStringList{"Cam", "Early"}); // announced before the stack answered
    QCOMPARE(devices->count(), 0);

    QTRY_VERIFY(page_->camerasListed());
    // Two devices, not the one the source began with: the change announced during the delay was
    // held back, not lost.
    QCOMPARE(devices->count(), 2);
    QVERIFY(preview->isEnabled());
    QTest::qWait(2500);
    QVERIFY(messages_.isEmpty());
}

void DecodePageTest::manualGrabShowsFrameAndResults()
{
    page_ = makePage();
    const QImage frame = Fixture("two_plain.png");
    source_->setFrame(frame);
    startPreview();
    QVERIFY(control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());
    QVERIFY(control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->isEnabled());

    grabAndWait();
    QTRY_COMPARE(sounds_, 1);

    const QStringList lines = resultText().split('\n');
    // The text ends in a line break, so split() adds an empty fifth entry after the four lines.
    QCOMPARE(lines.size(), 5); // four lines, each ended
    QCOMPARE(lines[0], QStringLiteral("解码信息 1 :"));
    QCOMPARE(lines[2], QStringLiteral("解码信息 2 :"));
    // The order in which two symbols are found in one picture is not fixed, so the texts are
    // compared as a set; the same text twice would shrink the set to one entry and fail.
    QCOMPARE(QSet<QString>({lines[1], lines[3]}), QSet<QString>({"one", "two"}));

    // The frame file, and the picture shown from it.
    QFile file(AppFile("/ph.bmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A row of 320 pixels at 24 bits is 960 bytes, already a multiple of four and so without
    // padding; 240 rows make 230400 bytes, and the file with its 54-byte header 230454.
    const int pixelBytes = int(BitmapRowBytes(kFrameWidth, 24)) * kFrameHeight;
    const auto header = FrameFileHeader(kFrameWidth, kFrameHeight, pixelBytes);
    QCOMPARE(bytes.size(), 54 + pixelBytes);
    QCOMPARE(bytes.left(54), QByteArray(reinterpret_cast<const char*>(header.data()), 54));
    QVERIFY(page_->pictureShown());
    QCOMPARE(page_->shownPicture().NaturalSize(), QSize(kFrameWidth, kFrameHeight));
    QVERIFY(page_->pictureArea()->pictureShown());
    QVERIFY(HasDarkPixels(page_->pictureArea()->grab().toImage())); // drawn again on repaint
}

void DecodePageTest::failedPreviewStartLeavesPageStopped()
{
    page_ = makePage();
    // Applies to one start only, which lets the second try below succeed.
    source_->failNextStart(SourceStatus::NotRunning);
    auto* preview = control<QCheckBox>(DecodePage::IDC_PREVIEW);
    preview->click();
    QCOMPARE(messages_, QStringList{QStringLiteral("The camera did not start streaming")});
    QVERIFY(!page_->previewRunning());
    QVERIFY(!preview->isChecked());
    QVERIFY(!control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());
    QVERIFY(!control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->isEnabled());

    // Works only because the failed start unticked the box again: had it stayed ticked, this click
    // would mean stop.
    startPreview(); // the next try starts normally
    QVERIFY(preview->isChecked());
}

void DecodePageTest::timedGrabs_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QList<bool>>("grabAtTick"); // ticks 1, 2, 3, 4, 5
    // An interval of 0 asks at every tick. With 2 the requests fall on ticks 2 and 4, with 3 on
    // tick 3 alone out of these five.
    QTest::newRow("every tick") << "0" << QList<bool>{true, true, true, true, true};
    QTest::newRow("every second tick") << "2" << QList<bool>{false, true, false, true, false};
    QTest::newRow("every third tick") << "3" << QList<bool>{false, false, true, false, false};
}

void DecodePageTest::timedGrabs()
{
    QFETCH(QString, interval);
    QFETCH(QList<bool>, grabAtTick);

    page_ = makePage(); // no picture: requests stay pending, so each tick's request shows
    startPreview();
    // Set before the box is clicked, since arming reads the interval and is refused when the field
    // is empty.
    control<QLineEdit>(DecodePage::IDC_INTERVAL)->setText(interval);
    control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->click();
    QVERIFY(page_->autoDecodeOn());
    QCOMPARE(page_->autoIntervalSeconds(), interval.toInt());
    QVERIFY(!control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());

    for (int tick = 0; tick < grabAtTick.size(); ++tick) {
        page_->OnTimer();
        // exchange() reads the request and clears it in one step. With a plain load() the request
        // of tick 2 would still be standing at tick 3 and fail the row for interval 2.
        QCOMPARE(GrabRequested.exchange(false), grabAtTick[tick]);
    }
    QCOMPARE(page_->timerTicks(), grabAtTick.size());
}

void DecodePageTest::timedGrabDecodes()
{
    page_ = makePage();
    source_->setFrame(Fixture("two_plain.png"));
    startPreview();
    control<QLineEdit>(DecodePage::IDC_INTERVAL)->setText("0");
    control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->click();
    // One tick by hand asks for one grab, so exactly one sound is expected; no button is clicked
    // on this path.
    page_->OnTimer();
    QTRY_COMPARE(sounds_, 1);
    QVERIFY(resultText().startsWith(QStringLiteral("解码信息 1 :\n")));
    QVERIFY(page_->pictureShown());
}

void DecodePageTest::stoppingPreviewEndsTimedGrabsAndClearsPicture()
{
    page_ = makePage();
    source_->setFrame(Fixture("two_plain.png"));
    startPreview();
    // The grab by hand comes before arming, because the button is disabled while timed grabs are
    // on.
    grabAndWait();
    QTRY_VERIFY(page_->pictureShown());
    control<QLineEdit>(DecodePage::IDC_INTERVAL)->setText("0");
    auto* autoDecode = control<QCheckBox>(DecodePage::IDC_AUTO_DECODE);
    autoDecode->click();
    QVERIFY(page_->autoDecodeOn());

    control<QCheckBox>(DecodePage::IDC_PREVIEW)->click(); // stop
    QVERIFY(!page_->previewRunning());
    QVERIFY(!source_->running());
    QVERIFY(!page_->autoDecodeOn());
    QVERIFY(!autoDecode->isChecked() && !autoDecode->isEnabled());
    QVERIFY(!control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());
    QVERIFY(!page_->pictureShown());
    QVERIFY(!HasDarkPixels(page_->pictureArea()->grab().toImage()));
    // The interval field holds 0, so a page that was still armed would ask for a grab at this very
    // tick.
    page_->OnTimer();
    QVERIFY(!GrabRequested.load());

    startPreview(); // again: timed grabs stay off until armed again
    QVERIFY(!autoDecode->isChecked());
    page_->OnTimer();
    page_->OnTimer();
    QVERIFY(!GrabRequested.load());
    QVERIFY(control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());
}

void DecodePageTest::autoDecodeNeedsPreview()
{
    page_ = makePage();
    auto* autoDecode = control<QCheckBox>(DecodePage::IDC_AUTO_DECODE);
    // setChecked() works on a disabled box but does not emit clicked(), so the handler has to be
    // called directly.
    autoDecode->setChecked(true); // disabled for the user; the handler still guards
    page_->OnAutoDecodeClicked();
    QCOMPARE(messages_, QStringList{QStringLiteral("请先开始预览")});
    QVERIFY(!page_->autoDecodeOn());
    page_->OnTimer();
    QVERIFY(!GrabRequested.load());
}

void DecodePageTest::autoDecodeNeedsInterval()
{
    page_ = makePage();
    page_->show();
    startPreview();
    auto* interval = control<QLineEdit>(DecodePage::IDC_INTERVAL);
    interval->clear();
    auto* autoDecode = control<QCheckBox>(DecodePage::IDC_AUTO_DECODE);
    autoDecode->click();
    QCOMPARE(messages_, QStringList{QStringLiteral("请输入自动拍照间隔")});
    QVERIFY(!autoDecode->isChecked());
    QVERIFY(!page_->autoDecodeOn());
    // focusWidget() names the child that last took the focus inside the page, so the check does
    // not depend on the window being the active one on the desktop.
    QCOMPARE(page_->focusWidget(), interval);
    QVERIFY(control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());
}

void DecodePageTest::encodingSwitchBeforeDecodeDoesNothing()
{
    page_ = makePage();
    // The box starts at index 2, so this is a real change and the page is told of it. Events are
    // run before the check to give any re-rendering the chance to happen.
    control<QComboBox>(DecodePage::IDC_OUTPUT_ENCODING)->setCurrentIndex(0);
    QCoreApplication::processEvents();
    QCOMPARE(resultText(), QString(DecodePage::HelpText()).replace("\r\n", "\n"));
    QCOMPARE(sounds_, 0);
}

void DecodePageTest::encodingSwitchRerendersResults()
{
    page_ = makePage();
    auto* encodings = control<QComboBox>(DecodePage::IDC_OUTPUT_ENCODING);
    const QString chinese = QStringLiteral("解码信息 1 :\n中文\n");

    // GB 2312 bytes (a Hanzi-mode symbol): garbled as UTF-8, right as they stand.
    source_->setFrame(Fixture("hanzi_given.png"));
    startPreview();
    grabAndWait();
    QTRY_COMPARE(sounds_, 1);
    QVERIFY(resultText() != chinese);
    // No new grab: the switch alone shows the stored bytes again, and the second sound comes from
    // that.
    encodings->setCurrentIndex(0);
    QTRY_COMPARE(sounds_, 2);
    QCOMPARE(resultText(), chinese);

    // UTF-8 bytes: right under "中文编码", garbled as they stand.
    source_->setFrame(EncodedFrame(QByteArray("\xE4\xB8\xAD\xE6\x96\x87")));
    grabAndWait();
    QTRY_COMPARE(sounds_, 3);
    // Index 0 is still selected from the step above, so the UTF-8 bytes are read as GBK here and
    // come out wrong.
    QVERIFY(resultText() != chinese);
    encodings->setCurrentIndex(2);
    QTRY_COMPARE(sounds_, 4);
    QCOMPARE(resultText(), chinese);
    // The Unicode choice reads the same bytes as UTF-8 too, so the text must not change; the fifth
    // sound proves that it was rendered anew.
    encodings->setCurrentIndex(1);
    QTRY_COMPARE(sounds_, 5);
    QCOMPARE(resultText(), chinese);
}

void DecodePageTest::nothingFoundAfterSuccess()
{
    page_ = makePage();
    source_->setFrame(Fixture("two_plain.png"));
    startPreview();
    grabAndWait();
    QTRY_COMPARE(sounds_, 1);

    // The first grab left results behind. An empty frame must replace their text, and must also
    // drop the stored bytes, which the encoding switch below would otherwise bring back.
    source_->setFrame(BlankFrame());
    grabAndWait();
    QTRY_COMPARE(resultText(), QStringLiteral("无解码内容"));
    QCOMPARE(sounds_, 1);
    // Nothing left to show again in another encoding.
    control<QComboBox>(DecodePage::IDC_OUTPUT_ENCODING)->setCurrentIndex(0);
    QCoreApplication::processEvents();
    QCOMPARE(resultText(), QStringLiteral("无解码内容"));
    QCOMPARE(sounds_, 1);
}

void DecodePageTest::screenshotDecodeDisarmsTimedGrabs()
{
    page_ = makePage();
    startPreview();
    control<QLineEdit>(DecodePage::IDC_INTERVAL)->setText("0");
    auto* autoDecode = control<QCheckBox>(DecodePage::IDC_AUTO_DECODE);
    autoDecode->click();
    QVERIFY(page_->autoDecodeOn());

    // Called directly, so no screenshot is taken; the point is that timed grabs end while the
    // preview goes on, which is why the camera button comes back.
    page_->DisarmAutoDecode();
    QVERIFY(!page_->autoDecodeOn());
    QVERIFY(!autoDecode->isChecked());
    QVERIFY(control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());
    page_->OnTimer();
    QVERIFY(!GrabRequested.load());
    QVERIFY(messages_.isEmpty());
}

void DecodePageTest::showRequestShowsPage()
{
    page_ = makePage();
    QVERIFY(!page_->isVisible());
    // The request goes to the target set in makePage() and is handled from the event loop, so the
    // page becomes visible a little later, not within this call.
    PostNotify(NOTIFY_SHOW);
    QTRY_VERIFY(page_->isVisible());
}

// The camera stopping the preview by itself: after one restart for stalls and errors, at once
// for an unplugged device. The page ends up stopped, unticked and with the reason said.
void DecodePageTest::cameraTroubleStopsPreview_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("starts");
    // The last column counts every start of the source: the first one plus one restart makes 2,
    // while an unplugged camera has nothing to restart and stays at 1.
    QTest::newRow("no frames") << "stall" << NoFramesMessage() << 2;
    QTest::newRow("camera errors") << "error" << CameraErrorMessage(QStringLiteral("busy")) << 2;
    QTest::newRow("unplugged") << "unplug" << CameraGoneMessage() << 1;
}

void DecodePageTest::cameraTroubleStopsPreview()
{
    QFETCH(QString, trouble);
    QFETCH(QString, message);
    QFETCH(int, starts);

    // The second camera keeps the list from becoming empty in the unplug row, so that the preview
    // box stays usable and the restart at the end can work.
    page_ = makePage(QStringList{"Cam", "Other"});
    // Shortens the wait for a frame so that a stall, the restart and the second stall pass in well
    // under the time QTRY_COMPARE allows.
    page_->camera().setFramePatience(std::chrono::milliseconds(300));
    source_->setFrame(Fixture("two_plain.png"));
    startPreview();
    control<QLineEdit>(DecodePage::IDC_INTERVAL)->setText("1");
    control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->click();
    QVERIFY(page_->autoDecodeOn());

    if (trouble == "stall") {
        // The stall lasts beyond the restart, so the restarted camera gives no frames either and
        // the page gives up.
        source_->setStalled(true);
    } else if (trouble == "error") {
        source_->reportFailure(QStringLiteral("busy"));
        QCOMPARE(source_->starts(), 2); // restarted at once, still previewing
        QVERIFY(page_->previewRunning());
        // The one restart is used up by the first error, so this second error ends the preview.
        source_->reportFailure(QStringLiteral("busy"));
    } else {
        source_->setDevices(QStringList{"Other"});
    }

    QTRY_COMPARE(messages_, QStringList{message});
    QCOMPARE(source_->starts(), starts);
    QVERIFY(!source_->running());
    QVERIFY(!page_->previewRunning());
    QVERIFY(!page_->autoDecodeOn());
    QVERIFY(!control<QCheckBox>(DecodePage::IDC_PREVIEW)->isChecked());
    QVERIFY(!control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->isChecked());
    QVERIFY(!control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());

    // Nothing more is said while stopped, and the preview can be started again.
    QTest::qWait(700);
    QCOMPARE(messages_.size(), 1);
    source_->setStalled(false);
    startPreview();
}

void DecodePageTest::stallCuredByRestartKeepsPreview()
{
    page_ = makePage();
    page_->camera().setFramePatience(std::chrono::milliseconds(300));
    startPreview();
    source_->setStalled(true);
    QTRY_COMPARE(source_->starts(), 2);
    // Has to happen within the 300 ms after the restart; a second stall of that length would stop
    // the preview, as in cameraTroubleStopsPreview().
    source_->setStalled(false);
    const std::uint64_t framesAfterRestart = source_->framesArrived();
    QTRY_VERIFY(source_->framesArrived() > framesAfterRestart + 50); // well past the patience
    QVERIFY(page_->previewRunning());
    QVERIFY(messages_.isEmpty());
}

void DecodePageTest::cameraPluggedInAfterStart()
{
    page_ = makePage(QStringList());
    // Waiting for this message first makes the later count of 1 mean that nothing more was said.
    QTRY_COMPARE(messages_, QStringList{QStringLiteral("无法获取摄像头信息")});
    auto* preview = control<QCheckBox>(DecodePage::IDC_PREVIEW);
    auto* devices = control<QComboBox>(DecodePage::IDC_VIDEO_DEVICES);
    QVERIFY(!preview->isEnabled());

    source_->setDevices(QStringList{"USB 摄像头"});
    QCOMPARE(devices->count(), 1);
    QCOMPARE(devices->currentText(), QStringLiteral("USB 摄像头"));
    QVERIFY(preview->isEnabled());
    startPreview();
    QCOMPARE(source_->startedDevice(), 0);
    // Stops the preview. Unplugging a camera in use would bring a message; one that is idle must
    // vanish silently.
    preview->click();

    source_->setDevices(QStringList()); // unplugged while stopped: nothing to say
    QCOMPARE(devices->count(), 0);
    QVERIFY(!preview->isEnabled());
    QCOMPARE(messages_.size(), 1);
}

void DecodePageTest::otherCameraRemovedDuringPreview()
{
    page_ = makePage(QStringList{"A", "B", "C"});
    auto* devices = control<QComboBox>(DecodePage::IDC_VIDEO_DEVICES);
    devices->setCurrentIndex(2);
    startPreview();
    // With A gone, the running camera C moves from index 2 to index 1, so the selection has to
    // follow the camera and not keep its old number.
    source_->setDevices(QStringList{"B", "C"});
    QVERIFY(page_->previewRunning());
    QCOMPARE(devices->count(), 2);
    QCOMPARE(devices->currentText(), QStringLiteral("C")); // still the running camera
    QVERIFY(messages_.isEmpty());
}

void DecodePageTest::unwritableFrameFileStillShowsAndDecodesEachNewFrame_data()
{
    QTest::addColumn<QString>("squatter"); // what keeps ph.bmp from being written
    // Three ways for the write to go wrong: no space left, a FIFO whose opening for writing would
    // block without a reader, and a link through which the write would land in another file.
    QTest::newRow("full disk") << QStringLiteral("full");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("link to another picture") << QStringLiteral("link");
}
void DecodePageTest::unwritableFrameFileStillShowsAndDecodesEachNewFrame()
{
    QFETCH(QString, squatter);
    // Used by the full-disk row alone. At 64k it could not hold a frame file of 230454 bytes even
    // when empty.
    SmallTmpfs disk("64k");
    page_ = makePage();
    source_->setFrame(Fixture("two_plain.png"));
    startPreview();
    // A first grab that succeeds leaves an older picture, result and frame file behind, which the
    // later checks need: they prove that none of it is taken for the new frame.
    grabAndWait();
    QTRY_COMPARE(sounds_, 1);
    QVERIFY(HasDarkPixels(page_->shownPicture().Picture()));

    QString folder = dir_->path();
    const QString other = dir_->filePath(QStringLiteral("other.png"));
    QVERIFY(Fixture("two_plain.png").save(other));
    if (squatter == QLatin1String("full")) {
        if (!disk.ok())
            QSKIP(disk.reason().c_str());
        // The message is expected to name this folder, so the expected text changes along with the
        // app folder.
        folder = QString::fromStdString(disk.path());
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // Writes until the disk refuses; the file stays there after the QFile is closed, so no
        // space is given back.
        while (filler.write(QByteArray(4096, 'f')) > 0) {
        }
        SetAppDir(folder);
    } else {
        // The first grab wrote a normal file here; it has to go before the FIFO or the link can
        // take its name.
        QVERIFY(QFile::remove(AppFile("/ph.bmp")));
        if (squatter == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(AppFile("/ph.bmp")).constData(), 0600) == 0);
        else
            QVERIFY(QFile::link(other, AppFile("/ph.bmp")));
    }

    // The preview started again, so the frame file is looked for in the folder now set.
    control<QCheckBox>(DecodePage::IDC_PREVIEW)->click();
    startPreview();

    // A blank frame: neither the older picture nor the older result may stay on show.
    source_->setFrame(BlankFrame());
    // Two grabs, as the first one brings the message and the second must not repeat it.
    for (int grab = 0; grab < 2; ++grab) {
        grabAndWait();
        QTRY_COMPARE(resultText(), QStringLiteral("无解码内容"));
        // The picture shown comes from the new frame itself: the file could not be written, so
        // reading it back would give the old picture or none.
        QVERIFY(!HasDarkPixels(page_->shownPicture().Picture()));
        // Said once, with the folder and the reason, not at every grab.
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains(QStringLiteral("ph.bmp")) && messages_[0].contains(folder),
                 qPrintable(messages_[0]));
    }
    // The new frame is decoded too, from memory.
    source_->setFrame(Fixture("two_plain.png"));
    grabAndWait();
    // The second sound in all: the first grab made one, and the blank frames in between made none.
    QTRY_COMPARE(sounds_, 2);
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(QImage(other).size(), Fixture("two_plain.png").size());
    // Moves the app folder off the small disk before that object goes out of scope at the end of
    // the test.
    SetAppDir(dir_->path());
}

QTEST_MAIN(DecodePageTest)
#include "decode_page_test.moc"
