#pragma once

#include "capture/camera/frame_source.h"
#include "capture/camera/preview_view.h"

#include <QCameraDevice>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoSink;

// The real camera on Qt Multimedia: a QCamera in a QMediaCaptureSession whose video output is
// a plain QVideoSink of ours. Each frame is painted into a PreviewView placed over the owner
// widget and, when wanted, handed to the frame sink, on the window thread.
//
// Nothing here calls into Qt Multimedia while one of its signals is being emitted: every
// connection to its signals is queued, or (frames) only keeps what was sent and handles it from
// the event loop. Qt 6.4 emits videoInputsChanged while it builds its media integration under
// a lock that the next QMediaDevices call takes again, so a call from inside that emission
// never returns. The media integration itself is built on a thread of ours (prepare()): a
// device provider may announce its cameras from inside its start, or not return from it for
// seconds.
//
// The session gets its video sink before its camera (see open()): joined the other way round,
// Qt 6.4's GStreamer back end often left the sink short of playing, so that the picture froze
// after a frame or two or never came. Painting the frames ourselves also lets the picture fill
// the preview area, stretched, where Qt's video widget keeps the aspect ratio.
class QtCameraSource : public QObject, public FrameSource {
    Q_OBJECT

public:
    explicit QtCameraSource(QObject* parent = nullptr);
    ~QtCameraSource() override;

    void setEvents(SourceEvents events) override;
    void prepare(std::function<void()> ready) override;
    std::optional<QStringList> deviceNames() override;
    SourceStatus start(int deviceIndex, QWidget* owner, FrameSink* sink) override;
    void stop() override;
    SourceStatus restart() override;
    std::uint64_t framesArrived() const override { return frames_; }

    // The video input devices in the order deviceNames() lists them, each camera once.
    static QList<QCameraDevice> orderedDevices();

    // Whether two entries of Qt's device list are the same camera: same name and same formats.
    // Two cameras of one model are therefore taken for one.
    static bool SameCamera(const QCameraDevice& a, const QCameraDevice& b);

    // The running device's preview, null when none runs.
    PreviewView* preview() const { return preview_; }

private:
    SourceStatus open(const QCameraDevice& device, QWidget* owner, FrameSink* sink);
    void frameSent(const QVideoFrame& frame, int generation);
    void onFrame(const QVideoFrame& frame);
    void onDevicesChanged();

    SourceEvents events_;
    QMediaDevices* mediaDevices_ = nullptr;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QVideoSink> videoSink_;
    QPointer<PreviewView> preview_;
    QCameraDevice device_;
    QPointer<QWidget> owner_;
    FrameSink* sink_ = nullptr;
    std::uint64_t frames_ = 0;
    // Tells reports of an earlier camera, still queued, from those of the running one.
    int generation_ = 0;
    // The newest frame the sink sent that is not handled yet; only one waits at a time, so a
    // busy window thread never holds more than one of the camera's buffers.
    QVideoFrame pendingFrame_;
    bool frameQueued_ = false;
    // prepare() has been called and not answered yet: device changes are not passed on.
    bool preparing_ = false;
};
