#pragma once

#include "capture/camera/frame_source.h"

#include <QCameraDevice>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoWidget;

// The real camera on Qt Multimedia: a QCamera in a QMediaCaptureSession whose video output is
// a QVideoWidget placed over the owner widget. Frames come from the widget's video sink on the
// thread that owns it (the window thread).
class QtCameraSource : public QObject, public FrameSource {
    Q_OBJECT

public:
    explicit QtCameraSource(QObject* parent = nullptr);
    ~QtCameraSource() override;

    std::optional<QStringList> deviceNames() override;
    SourceStatus start(int deviceIndex, QWidget* owner, FrameSink* sink) override;
    void stop() override;

    // The video input devices in the order deviceNames() lists them.
    static QList<QCameraDevice> orderedDevices();

private:
    void onFrame(const QVideoFrame& frame);

    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    QPointer<QVideoWidget> videoWidget_;
    QMetaObject::Connection frameTap_;
    FrameSink* sink_ = nullptr;
};
