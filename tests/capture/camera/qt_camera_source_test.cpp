// The real camera source on a machine without a camera: nothing is listed and nothing starts,
// so the test pictures Qt Multimedia streams for a camera without a device never appear.
#include "capture/camera/camera_capture.h"
#include "capture/camera/qt_camera_source.h"
#include "platform/message.h"

#include <QComboBox>
#include <QMediaDevices>
#include <QTest>
#include <QWidget>

#include <atomic>

namespace {

class CountingSink : public FrameSink {
public:
    bool wantsFrame() const override { return true; }
    void deliverFrame(const QVideoFrame&) override { frames.fetch_add(1); }
    std::atomic<int> frames{0};
};

} // namespace

class QtCameraSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("a camera is attached to this machine");
        SetMessageSink([this](QWidget*, const QString& text, MessageIcon) { messages_ << text; });
    }
    void cleanupTestCase() { SetMessageSink({}); }

    void listsNoDevice()
    {
        QtCameraSource source;
        QCOMPARE(source.deviceNames(), std::optional<QStringList>(QStringList()));

        CCameraCapture camera;
        QComboBox combo;
        QCOMPARE(camera.ListDevices(&combo), -1);
        QCOMPARE(combo.count(), 0);
    }

    void startsNothingWithoutDevice()
    {
        QWidget owner;
        owner.resize(200, 150);
        CountingSink sink;
        QtCameraSource source;
        for (int index : {-1, 0, 1})
            QCOMPARE(source.start(index, &owner, &sink), SourceStatus::NoDevice);
        QVERIFY(owner.children().isEmpty()); // no video widget was put in place
        QTest::qWait(200);
        QCOMPARE(sink.frames.load(), 0);

        CCameraCapture camera;
        QCOMPARE(camera.StartPreview(0, &owner), 1);
        QVERIFY(messages_.isEmpty());
        camera.StopPreview();
    }

private:
    QStringList messages_;
};

QTEST_MAIN(QtCameraSourceTest)
#include "qt_camera_source_test.moc"
