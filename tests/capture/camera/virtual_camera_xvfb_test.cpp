// The real camera path on a real X server: virtual GStreamer cameras (virtual_camera/), listed
// by Qt Multimedia like webcams, drive the decode page through QCamera, our video sink, the grab
// worker, ph.bmp and the decode, and show that the page copes with cameras that fail to open,
// stall, are unplugged during preview or plugged in after start.
#include "capture/camera/camera_capture.h"
#include "capture/camera/camera_format.h"
#include "capture/camera/qt_camera_source.h"
#include "pages/decode/decode_page.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "tests/capture/camera/virtual_camera/virtual_camera_rig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrameFormat>
#include <QtEndian>

// Runs a real decode page against virtual cameras: each test first has the rig plug the cameras it
// needs, then builds a page with makePage(), works its controls by their numeric ids and checks
// the preview, the result text or the messages. The rig and its control file live through the
// whole run, so the cameras of one test stay until the next calls plug(). The page, the app folder
// and the message list are renewed for each test through init() and cleanup().
Q_DECLARE_METATYPE(QVideoFrameFormat::PixelFormat)

namespace {

// Looked for with contains(), since the result box puts a heading in front of the decoded text.
constexpr char kCodeText[] = "QRTOOL virtual camera 0123456789";
// An upper bound only: a wait ends as soon as its condition holds, so the full 20 s pass only when
// a test is about to fail.
constexpr int kLongWaitMs = 20000;

QString Camera(const QString& id, const QString& behaviour, const QString& formats,
               const QString& name)
{
    return VirtualCameraRig::Camera(id, behaviour, formats, name);
}

// The H.264 entry is the largest but comes without a pixel format and must be passed over, which
// leaves MJPG at 1280x720 ahead of YUY2 at 640x480.
const QString kWebcamFormats = QStringLiteral("H264:1920x1080@30,YUY2:640x480@30,MJPG:1280x720@30");

} // namespace

class VirtualCameraTest : public QObject {
    Q_OBJECT

public:
    explicit VirtualCameraTest(VirtualCameraRig& rig) : rig_(rig) {}

private slots:
    void init();
    void cleanup();

    void listsCamerasLikeWebcams();
    void previewFillsAreaAndManualGrabDecodes();
    void timedGrabsDecode();
    void formatChoice_data();
    void formatChoice();
    void deviceThatCannotOpen();
    void deviceThatStalls();
    void unplugDuringPreview();
    void plugInAfterStart();
    void twentyStartsInARow();

private:
    void makePage();
    // Ticks "启动预览"; true once the first frame is shown.
    bool startPreview();
    // Null if the page had another kind of source; makePage() gives it this one. Usable only while
    // page_ exists, between makePage() and cleanup().
    QtCameraSource* source() const
    {
        return dynamic_cast<QtCameraSource*>(&page_->camera().source());
    }
    // Child widgets carry their control id in decimal as object name. findChild() gives null when
    // no child has both that name and the type T, and callers dereference the result directly, so
    // T must be the widget's class or a base of it.
    template <typename T> T* control(int id) const
    {
        return page_->findChild<T*>(QString::number(id));
    }
    QString resultText() const
    {
        return control<QPlainTextEdit>(DecodePage::IDC_RESULT)->toPlainText();
    }
    QStringList listed() const
    {
        auto* devices = control<QComboBox>(DecodePage::IDC_VIDEO_DEVICES);
        QStringList names;
        for (int i = 0; i < devices->count(); ++i)
            names << devices->itemText(i);
        return names;
    }

    VirtualCameraRig& rig_;
    // Declared before page_, so that the folder outlives the page when the members are destroyed.
    std::unique_ptr<QTemporaryDir> appDir_;
    std::unique_ptr<DecodePage> page_;
    // Filled in order by the sink set in init(). Tests compare the whole list, so a message said
    // twice fails just as a missing one does.
    QStringList messages_;
};

void VirtualCameraTest::init()
{
    appDir_ = std::make_unique<QTemporaryDir>();
    SetAppDir(appDir_->path());
    messages_.clear();
    // The sink captures this, so cleanup() must take it away before the test object goes.
    SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages_ << text; });
}

void VirtualCameraTest::cleanup()
{
    // The page goes while the sink is still set, so that anything said while it closes still lands
    // in messages_.
    page_.reset();
    SetMessageSink({});
}

void VirtualCameraTest::makePage()
{
    page_ = std::make_unique<DecodePage>(std::make_unique<QtCameraSource>(), [] {}); // silent
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    // The cameras are listed from the event loop once the camera stack has answered.
    QTRY_VERIFY(page_->camerasListed());
}

bool VirtualCameraTest::startPreview()
{
    control<QCheckBox>(DecodePage::IDC_PREVIEW)->click();
    // Whether a preview runs is known as soon as the click returns; only the first frame has to be
    // waited for.
    if (!page_->previewRunning())
        return false;
    // Until the first frame, or until the camera gives up (the preview is then gone).
    const auto shown = [this] {
        return source()->preview() && !source()->preview()->frameSize().isEmpty();
    };
    // The wait also ends when the preview disappears, so shown() is asked again to tell a first
    // frame from a camera that gave up.
    if (QTest::qWaitFor([&] { return shown() || !source()->preview(); }, kLongWaitMs) && shown())
        return true;
    qWarning() << "no frame; said:" << messages_;
    return false;
}

void VirtualCameraTest::listsCamerasLikeWebcams()
{
    // The second name is not ASCII and must come back unchanged from the control file through Qt
    // to the page's list.
    QVERIFY(rig_.plug({Camera("a", "ok", kWebcamFormats, "Virtual Camera A"),
                       Camera("b", "ok", "YUY2:320x240@15", "虚拟摄像头 B")}));
    makePage();
    QVERIFY(messages_.isEmpty());
    QCOMPARE(listed(), (QStringList{"Virtual Camera A", "虚拟摄像头 B"}));
    QVERIFY(control<QCheckBox>(DecodePage::IDC_PREVIEW)->isEnabled());

    // The H.264 entry is listed by Qt, without a pixel format.
    const QList<QCameraDevice> devices = QtCameraSource::orderedDevices();
    QCOMPARE(devices.size(), 2);
    QList<QVideoFrameFormat::PixelFormat> pixels;
    for (const QCameraFormat& format : devices.at(0).videoFormats())
        pixels << format.pixelFormat();
    // Three entries in all, together with the three contains() checks, mean that each offer is
    // listed exactly once.
    QCOMPARE(pixels.size(), 3);
    QVERIFY(pixels.contains(QVideoFrameFormat::Format_Invalid));
    QVERIFY(pixels.contains(QVideoFrameFormat::Format_YUYV));
    QVERIFY(pixels.contains(QVideoFrameFormat::Format_Jpeg));
}

void VirtualCameraTest::previewFillsAreaAndManualGrabDecodes()
{
    QVERIFY(rig_.plug({Camera("a", "ok", kWebcamFormats, "Virtual Camera A")}));
    makePage();
    QVERIFY(startPreview());

    // MJPEG at 1280 x 720 was chosen: the largest decodable, never the H.264 entry.
    QCOMPARE(source()->preview()->frameSize(), QSize(1280, 720));
    // The picture fills the preview area, stretched: no black bars at its edges.
    auto* area = page_->findChild<QFrame*>(QString::number(DecodePage::IDC_PREVIEW_AREA));
    // area->rect() starts at (0, 0), so this holds only when the preview sits at the area's own
    // origin and has its full size.
    QCOMPARE(source()->preview()->geometry(), area->rect());
    // The corners are sampled one pixel inside the edges. White is 255 and a black bar would be
    // near 0, so the limit of 200 leaves room for JPEG and scaling losses.
    const QImage shown = source()->preview()->grab().toImage();
    for (const QPoint corner :
         {QPoint(1, 1), QPoint(shown.width() - 2, 1), QPoint(1, shown.height() - 2),
          QPoint(shown.width() - 2, shown.height() - 2)})
        QVERIFY2(qGray(shown.pixel(corner)) > 200, "the white of the picture reaches the edges");

    // The click only starts the work; the text appears later, from the event loop, hence the wait.
    control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->click();
    QTRY_VERIFY_WITH_TIMEOUT(resultText().contains(QLatin1String(kCodeText)), kLongWaitMs);
    QVERIFY(resultText().startsWith(QStringLiteral("解码信息 1 :")));

    QFile frame(AppFile("/ph.bmp"));
    QVERIFY(frame.open(QIODevice::ReadOnly));
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together, with
    // width and height as little-endian integers at offsets 18 and 22.
    const QByteArray header = frame.read(54);
    QCOMPARE(header.left(2), QByteArray("BM"));
    QCOMPARE(qFromLittleEndian<qint32>(header.constData() + 18), 1280);
    QCOMPARE(qFromLittleEndian<qint32>(header.constData() + 22), 720);
    // Three bytes a pixel make rows of 3840 bytes, already a multiple of 4, so there is no
    // padding: 54 + 3840 * 720 = 2764854.
    QCOMPARE(frame.size(), 54 + 1280 * 3 * 720);
    QVERIFY(page_->pictureShown());
    QVERIFY(messages_.isEmpty());
}

void VirtualCameraTest::timedGrabsDecode()
{
    QVERIFY(rig_.plug({Camera("a", "ok", "YUY2:640x480@30", "Virtual Camera A")}));
    makePage();
    QVERIFY(startPreview());
    // The interval is set before the timer is switched on, so that the first grab already follows
    // it.
    control<QLineEdit>(DecodePage::IDC_INTERVAL)->setText("1");
    control<QCheckBox>(DecodePage::IDC_AUTO_DECODE)->click();
    QVERIFY(page_->autoDecodeOn());
    auto* result = control<QPlainTextEdit>(DecodePage::IDC_RESULT);
    for (int grab = 0; grab < 2; ++grab) {
        // Clearing the box each time means the text must be written again: the second pass cannot
        // succeed on what the first one left.
        result->clear();
        QTRY_VERIFY2_WITH_TIMEOUT(resultText().contains(QLatin1String(kCodeText)),
                                  qPrintable(resultText()), kLongWaitMs);
    }
    QVERIFY(messages_.isEmpty());
}

void VirtualCameraTest::formatChoice_data()
{
    QTest::addColumn<QString>("offers");
    QTest::addColumn<QSize>("size");
    // The column has the enum type declared as a metatype at the top, and QFETCH in formatChoice()
    // must name the same type.
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("pixels");

    using F = QVideoFrameFormat;
    QTest::newRow("webcam") << kWebcamFormats << QSize(1280, 720) << F::Format_Jpeg;
    // MJPG and YUY2 tie in size, so the rate decides: 30 beats 10. The 60 of the H.264 entry must
    // not count.
    QTest::newRow("stream is the fastest") << "H264:1280x720@60,YUY2:1280x720@10,MJPG:1280x720@30"
                                           << QSize(1280, 720) << F::Format_Jpeg;
    QTest::newRow("only raw beside the stream")
        << "H264:1280x720@30,YUY2:640x480@30" << QSize(640, 480) << F::Format_YUYV;
    // Size comes before rate: 1280x1024 at 5 frames a second has 1310720 pixels and beats 1280x960
    // at 30 with 1228800.
    QTest::newRow("too large skipped") << "YUY2:1920x1080@30,YUY2:1280x1024@5,MJPG:1280x960@30"
                                       << QSize(1280, 1024) << F::Format_YUYV;
    QTest::newRow("same size, faster")
        << "YUY2:800x600@15,MJPG:800x600@25" << QSize(800, 600) << F::Format_Jpeg;
}

void VirtualCameraTest::formatChoice()
{
    QFETCH(QString, offers);
    QFETCH(QSize, size);
    QFETCH(QVideoFrameFormat::PixelFormat, pixels);

    // A new id per row: Qt hears of a new camera rather than of a changed one.
    const QString id = QStringLiteral("f%1").arg(
        QString::fromLatin1(QTest::currentDataTag()).toLatin1().toHex().left(12));
    // The id holds the first six characters of the row name in hex, so "webcam" gives
    // f77656263616d. A new row needs a name that differs from the others within those six
    // characters.
    QVERIFY(rig_.plug({Camera(id, "ok", offers, "Format Camera " + id)}));
    // at(0) is the camera just plugged, because plug() returns true only once Qt lists exactly
    // that one.
    const QCameraFormat chosen =
        PreferredCameraFormat(QtCameraSource::orderedDevices().at(0).videoFormats());
    QCOMPARE(chosen.resolution(), size);
    QCOMPARE(chosen.pixelFormat(), pixels);

    // The stream really comes up in that format.
    makePage();
    QVERIFY(startPreview());
    // Only the size is checked on the live stream; the pixel format was compared on the chosen
    // entry above.
    QCOMPARE(source()->preview()->frameSize(), size);
}

void VirtualCameraTest::deviceThatCannotOpen()
{
    QVERIFY(rig_.plug({Camera("x", "fail", "YUY2:640x480@30", "Broken Camera")}));
    makePage();
    // Set before the preview starts, so that missing frames are noticed after 1.5 s.
    page_->camera().setFramePatience(std::chrono::milliseconds(1500));
    auto* preview = control<QCheckBox>(DecodePage::IDC_PREVIEW);
    // Clicked directly, since startPreview() would wait for a first frame that is not expected
    // here.
    preview->click();
    // Qt 6.4 reports no camera error when the device's element cannot start: the frames that
    // never come give it away.
    QTRY_COMPARE_WITH_TIMEOUT(messages_, QStringList{NoFramesMessage()}, kLongWaitMs);
    QVERIFY(!page_->previewRunning());
    QVERIFY(!preview->isChecked());
    QVERIFY(!control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->isEnabled());
    QVERIFY(!source()->preview());
}

void VirtualCameraTest::deviceThatStalls()
{
    // The frame count goes on across the restart: with five frames a run, one run cannot pass the
    // check for more than 5 below, but two can.
    QVERIFY(rig_.plug({Camera("s", "stall=5", "YUY2:640x480@30", "Stalling Camera")}));
    makePage();
    page_->camera().setFramePatience(std::chrono::milliseconds(1500));
    QVERIFY(startPreview());
    QTRY_COMPARE_WITH_TIMEOUT(messages_, QStringList{NoFramesMessage()}, kLongWaitMs);
    // Restarted once before giving up: the second run delivered its frames too.
    QVERIFY2(source()->framesArrived() > 5, QByteArray::number(source()->framesArrived()));
    QVERIFY(!page_->previewRunning());
    QVERIFY(!control<QCheckBox>(DecodePage::IDC_PREVIEW)->isChecked());
}

void VirtualCameraTest::unplugDuringPreview()
{
    const QString a = Camera("a", "ok", "YUY2:640x480@30", "Virtual Camera A");
    const QString b = Camera("b", "ok", "MJPG:640x480@30", "Virtual Camera B");
    QVERIFY(rig_.plug({a, b}));
    makePage();
    // Index 1 is camera B, the one unplugged below. Camera A stays, so the list keeps an entry and
    // the preview box must remain enabled.
    control<QComboBox>(DecodePage::IDC_VIDEO_DEVICES)->setCurrentIndex(1);
    QVERIFY(startPreview());

    QVERIFY(rig_.plug({a}));
    QTRY_COMPARE_WITH_TIMEOUT(messages_, QStringList{CameraGoneMessage()}, kLongWaitMs);
    QVERIFY(!page_->previewRunning());
    QVERIFY(!control<QCheckBox>(DecodePage::IDC_PREVIEW)->isChecked());
    QCOMPARE(listed(), QStringList{"Virtual Camera A"});
    QVERIFY(control<QCheckBox>(DecodePage::IDC_PREVIEW)->isEnabled());
}

void VirtualCameraTest::plugInAfterStart()
{
    QVERIFY(rig_.plug({}));
    makePage();
    // With no camera at all the page says so once and disables the preview box.
    QTRY_COMPARE(messages_, QStringList{QStringLiteral("无法获取摄像头信息")});
    auto* preview = control<QCheckBox>(DecodePage::IDC_PREVIEW);
    QVERIFY(!preview->isEnabled());

    // The page is not rebuilt: it has to hear of the new camera by itself and enable the preview
    // box again.
    QVERIFY(rig_.plug({Camera("late", "ok", "YUY2:640x480@30", "Late Camera")}));
    QTRY_COMPARE(listed(), QStringList{"Late Camera"});
    QVERIFY(preview->isEnabled());
    QVERIFY(startPreview());
    control<QPushButton>(DecodePage::IDC_CAMERA_DECODE)->click();
    QTRY_VERIFY_WITH_TIMEOUT(resultText().contains(QLatin1String(kCodeText)), kLongWaitMs);
}

void VirtualCameraTest::twentyStartsInARow()
{
    QVERIFY(rig_.plug({Camera("a", "ok", kWebcamFormats, "Virtual Camera A")}));
    makePage();
    auto* preview = control<QCheckBox>(DecodePage::IDC_PREVIEW);
    // A start without frames is logged and the loop goes on, so that the total tells how many of
    // the 20 failed.
    int flowed = 0;
    for (int start = 0; start < 20; ++start) {
        preview->click();
        QVERIFY(page_->previewRunning());
        // Taken anew after each click, so frames of earlier starts do not count. Ten more frames
        // need about a third of a second at 30 a second, well within the 5 s allowed.
        const std::uint64_t before = source()->framesArrived();
        // Flowing means a stream of frames, not one picture that then freezes.
        if (QTest::qWaitFor([&] { return source()->framesArrived() >= before + 10; }, 5000))
            ++flowed;
        else
            qWarning() << "start" << start << "frames" << source()->framesArrived() - before;
        preview->click();
        QVERIFY(!page_->previewRunning());
    }
    qInfo("frames flowed after %d of 20 starts", flowed);
    QCOMPARE(flowed, 20);
    QVERIFY(messages_.isEmpty());
}

int main(int argc, char** argv)
{
    VirtualCameraRig rig;
    if (!rig.valid())
        return 1;
    QApplication app(argc, argv);
    if (!rig.showCode(kCodeText))
        return 1;
    // Locals are destroyed in reverse order: the test first, then the application, and last the
    // rig with its working folder.
    VirtualCameraTest test(rig);
    return QTest::qExec(&test, argc, argv);
}

#include "virtual_camera_xvfb_test.moc"
