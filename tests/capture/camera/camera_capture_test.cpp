// CCameraCapture over the test frame source: device list, start statuses and their messages,
// and the grab path on the worker thread (frame file, notifications, decode).
#include "capture/camera/bgr_frame.h"
#include "capture/camera/camera_capture.h"
#include "capture/camera/frame_file.h"
#include "capture/camera/grab_request.h"
#include "capture/camera/save_frame.h"
#include "capture/handoff/decode_frame.h"
#include "platform/app_dir.h"
#include "platform/message.h"
#include "tests/capture/camera/test_frame_source.h"
#include "tests/common/notify_recorder.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

// Runs the capture class on a scripted frame source, so devices, start failures and pictures are
// chosen by each test. A grab starts with RequestGrab, takes one frame on a worker thread, writes
// ph.bmp, hands the frame over and decodes it, and a notification follows each of the two stages.
// The tests observe this through the recorder, the files in a temporary program folder and the
// source's count of frames taken. The program folder, the message sink and the GrabRequested flag
// are process-wide, so init and cleanup reset what one test could pass on to the next.
Q_DECLARE_METATYPE(SourceStatus)

namespace {

// A camera picture holding the two codes "one" and "two" on white. Copied pixel by pixel:
// painting would start Qt's own worker threads, which the thread checker cannot see into.
QImage TwoCodeFrame()
{
    const QImage codes(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/two_plain.png"));
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(Qt::white);
    // The codes land at (40, 60), so the fixture may be at most 280 by 180 pixels to stay inside
    // the frame.
    for (int y = 0; y < codes.height(); ++y)
        for (int x = 0; x < codes.width(); ++x)
            frame.setPixel(40 + x, 60 + y, codes.pixel(x, y));
    return frame;
}

QByteArray ReadAll(const QString& path)
{
    // A file that cannot be opened reads as empty, so a missing frame file fails the comparison
    // with the expected bytes.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the expected file with the same conversion and header functions the program has, so a
// comparison with it checks that the right frame was written whole, not that the layout is right.
// For the 320 by 240 frame that is 54 header bytes plus 240 rows of 960, 230454 in all.
QByteArray ExpectedFrameFile(const QImage& frame)
{
    const BgrFrame bgr = ToBottomUpBgr(frame);
    const auto header =
        FrameFileHeader(bgr.width, bgr.height, static_cast<std::uint32_t>(bgr.pixels.size()));
    return QByteArray(reinterpret_cast<const char*>(header.data()), header.size()) +
           QByteArray(reinterpret_cast<const char*>(bgr.pixels.data()),
                      static_cast<qsizetype>(bgr.pixels.size()));
}

} // namespace

class CameraCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listDevices_data();
    void listDevices();
    void listDevicesWithoutList();
    void startPreview_data();
    void startPreview();

    void grabWritesFrameThenDecodes();
    void framesFlowUngrabbedWithoutRequest();
    void requestDuringGrabIsAbsorbed();
    void uncreatableFrameFileStillHandsOverAndDecodesTheFrame();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // Every text sent to the message sink during the current test, in order; startPreview compares
    // the whole list, so an extra message fails too.
    QStringList messages_;
};

void CameraCaptureTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    SetAppDir(dir_->path());
    messages_.clear();
    // The sink captures this test object, so cleanup has to take it out again.
    SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages_ << text; });
    // A request left over from another test would make the first frame of this one start a grab.
    GrabRequested.store(false);
}

void CameraCaptureTest::cleanup()
{
    SetMessageSink({});
    GrabRequested.store(false);
}

void CameraCaptureTest::listDevices_data()
{
    // The optional separates a source that cannot enumerate (no value) from one that finds no
    // devices (an empty list). ListDevices answers -1 to both and leaves the combo box empty.
    QTest::addColumn<std::optional<QStringList>>("devices");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("listed");

    const QStringList two = {QStringLiteral("USB 摄像头"), QStringLiteral("Integrated Camera")};
    QTest::newRow("two devices, in order") << std::optional<QStringList>(two) << 2 << two;
    QTest::newRow("no device") << std::optional<QStringList>(QStringList()) << -1 << QStringList();
    QTest::newRow("cannot enumerate") << std::optional<QStringList>() << -1 << QStringList();
}

void CameraCaptureTest::listDevices()
{
    QFETCH(std::optional<QStringList>, devices);
    QFETCH(int, result);
    QFETCH(QStringList, listed);

    CCameraCapture camera(std::make_unique<TestFrameSource>(devices));
    QComboBox combo;
    // The result is the number of devices listed, 2 in the first row, and never 0: an empty list
    // gives -1.
    QCOMPARE(camera.ListDevices(&combo), result);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    QCOMPARE(items, listed);
}

void CameraCaptureTest::listDevicesWithoutList()
{
    CCameraCapture camera(std::make_unique<TestFrameSource>());
    QCOMPARE(camera.ListDevices(nullptr), -1);
}

void CameraCaptureTest::startPreview_data()
{
    QTest::addColumn<int>("deviceIndex");
    QTest::addColumn<std::optional<SourceStatus>>("failure");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    const auto none = std::optional<SourceStatus>();
    // The source has one device, so 0 is the only valid index. Both -1 and 1 give status 1 without
    // a message, since a bad selection is not a camera failure.
    QTest::newRow("runs") << 0 << none << 0 << QString();
    QTest::newRow("no selection") << -1 << none << 1 << QString();
    QTest::newRow("past the last device") << 1 << none << 1 << QString();
    const struct {
        const char* row;
        SourceStatus status;
        const char16_t* message;
    } failures[] = {
        {"no grabber", SourceStatus::NoGrabber,
         u"Cannot open the camera: the video device reported an error (is another program using "
         u"it?)"},
        {"media type", SourceStatus::MediaTypeRejected,
         u"The camera does not take the chosen video format"},
        {"grabber not added", SourceStatus::GrabberNotAdded,
         u"Cannot take frames from the camera: the video sink could not be connected"},
        {"session refused", SourceStatus::GraphNotBuilt,
         u"Cannot start the camera: the capture session refused the camera or the preview"},
        {"does not run", SourceStatus::NotRunning, u"The camera did not start streaming"},
    };
    // Each source failure is expected back as its own enum value, so the number StartPreview
    // returns and the message shown must both belong to the same status.
    for (const auto& f : failures)
        QTest::newRow(f.row) << 0 << std::optional<SourceStatus>(f.status)
                             << static_cast<int>(f.status) << QString::fromUtf16(f.message);
}

void CameraCaptureTest::startPreview()
{
    QFETCH(int, deviceIndex);
    QFETCH(std::optional<SourceStatus>, failure);
    QFETCH(int, result);
    QFETCH(QString, message);

    auto owned = std::make_unique<TestFrameSource>(QStringList{QStringLiteral("Camera")});
    // Ownership moves into the camera below; this plain pointer stays valid as long as the camera
    // lives.
    TestFrameSource* source = owned.get();
    // The failure has to be set before StartPreview, as it applies to the next start.
    if (failure)
        source->failNextStart(*failure);
    CCameraCapture camera(std::move(owned));
    QWidget owner;

    const int status = camera.StartPreview(deviceIndex, &owner);
    QCOMPARE(status, result);
    QCOMPARE(messages_, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(source->running(), result == 0);
    if (result < 0)
        QVERIFY(status < 0);
    // Also called after a start that failed, where it must do no harm and leave the source
    // stopped.
    camera.StopPreview();
    QVERIFY(!source->running());
}

void CameraCaptureTest::grabWritesFrameThenDecodes()
{
    // Declared before the camera, so it is destroyed after it and is there for every notification
    // the grab sends.
    NotifyRecorder recorder;
    auto owned = std::make_unique<TestFrameSource>();
    const QImage frame = TwoCodeFrame();
    owned->setFrame(frame);
    CCameraCapture camera(std::move(owned));
    QWidget owner;
    QCOMPARE(camera.StartPreview(0, &owner), 0);

    camera.RequestGrab();
    // Waits with the event loop running, which a plain comparison straight after the request would
    // not do; the grab runs on another thread.
    QTRY_COMPARE(recorder.delivered().size(), qsizetype(2));
    QCOMPARE(recorder.delivered(), (QVector<int>{3, 2})); // frame saved, then results
    QVERIFY(!GrabRequested.load());

    QCOMPARE(ReadAll(AppFile("/ph.bmp")), ExpectedFrameFile(frame));
    const DecodeResultSnapshot results = ReadDecodeResults();
    QCOMPARE(results.count, 2);
    QStringList texts = {QString::fromLatin1(results.records[0].data),
                         QString::fromLatin1(results.records[1].data)};
    // The order in which the decoder finds the two codes is not part of the check, so the texts
    // are sorted first.
    texts.sort();
    QCOMPARE(texts, (QStringList{"one", "two"}));
}

void CameraCaptureTest::framesFlowUngrabbedWithoutRequest()
{
    NotifyRecorder recorder;
    auto owned = std::make_unique<TestFrameSource>();
    TestFrameSource* source = owned.get();
    owned->setFrame(TwoCodeFrame());
    CCameraCapture camera(std::move(owned));
    QCOMPARE(camera.StartPreview(0, nullptr), 0);

    // Gives the running source time to produce frames. The count must stay at 0, because it covers
    // frames taken for a grab and not those that merely pass by.
    QTest::qWait(100);
    QVERIFY(source->running());
    QCOMPARE(source->framesDelivered(), 0);
    QVERIFY(!QFile::exists(AppFile("/ph.bmp")));
    QVERIFY(recorder.codes().isEmpty());
}

void CameraCaptureTest::requestDuringGrabIsAbsorbed()
{
    NotifyRecorder recorder;
    auto owned = std::make_unique<TestFrameSource>();
    TestFrameSource* source = owned.get();
    const QImage frame = TwoCodeFrame();
    owned->setFrame(frame);

    // The grab waits at its start until the test has asked again.
    std::promise<void> grabStarted;
    std::promise<void> release;
    // A shared future can be copied along with the lambda, which a plain std::future would
    // prevent.
    std::shared_future<void> released = release.get_future().share();
    CCameraCapture camera(std::move(owned), [&grabStarted, released] {
        // A promise can be set only once, so a second grab would throw here and could not pass
        // unnoticed.
        grabStarted.set_value();
        released.wait();
    });
    QCOMPARE(camera.StartPreview(0, nullptr), 0);

    camera.RequestGrab();
    // Makes sure the worker is inside the grab before the second request. This blocks the test
    // thread, so the first frame has to reach the grab without this thread's event loop.
    grabStarted.get_future().wait();
    camera.RequestGrab(); // while the first grab runs
    QTest::qWait(100);    // frames keep coming while it runs; none is taken
    QCOMPARE(source->framesDelivered(), 1);
    release.set_value();

    camera.waitForGrab();
    // The second request must be used up by the grab that was running; left pending, it would keep
    // the flag set and take another frame.
    QVERIFY(!GrabRequested.load());
    QCOMPARE(ReadAll(AppFile("/ph.bmp")), ExpectedFrameFile(frame));
    QTRY_COMPARE(recorder.delivered().size(), qsizetype(2));
    QTest::qWait(100); // and none after it either
    QCOMPARE(source->framesDelivered(), 1);
    QCOMPARE(recorder.delivered(), (QVector<int>{3, 2}));
}

void CameraCaptureTest::uncreatableFrameFileStillHandsOverAndDecodesTheFrame()
{
    // This subfolder is never created, so creating ph.bmp in it fails with ENOENT, the error
    // expected below.
    SetAppDir(dir_->filePath(QStringLiteral("missing")));
    NotifyRecorder recorder;
    auto owned = std::make_unique<TestFrameSource>();
    TestFrameSource* source = owned.get();
    owned->setFrame(TwoCodeFrame());
    CCameraCapture camera(std::move(owned));
    QCOMPARE(camera.StartPreview(0, nullptr), 0);

    camera.RequestGrab();
    QTRY_COMPARE(source->framesDelivered(), 1);
    // The frame is counted before the grab is over, so the flag may be checked only once the
    // worker has finished.
    camera.waitForGrab();
    QVERIFY(!GrabRequested.load());
    // The frame is handed to the page from memory with the reason its file was not written,
    // and decoded all the same.
    QTRY_COMPARE(recorder.codes(), (QVector<int>{NOTIFY_FRAME_SAVED, NOTIFY_RESULTS}));
    // Taking the frame empties the store: the first call returns the picture with its write error,
    // and the next one a null picture.
    const GrabbedFrame frame = TakeLastFrame();
    QCOMPARE(frame.writeError, ENOENT);
    QCOMPARE(frame.picture.size(), TwoCodeFrame().size());
    QVERIFY(TakeLastFrame().picture.isNull()); // handed over once
    QVERIFY(!QFile::exists(AppFile("/ph.bmp")));
    QVERIFY(messages_.isEmpty()); // the page, not the capture, talks to the user
}

QTEST_MAIN(CameraCaptureTest)
#include "camera_capture_test.moc"
