#include "capture/camera/qt_camera_source.h"

#include "capture/camera/camera_format.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>

#include <algorithm>

QtCameraSource::QtCameraSource(QObject* parent) : QObject(parent) {}

QtCameraSource::~QtCameraSource()
{
    stop();
}

QList<QCameraDevice> QtCameraSource::orderedDevices()
{
    // Sorted by the system's device id, so that the position the page lists a device at is the
    // position it is opened by, whatever order the back end reports them in.
    QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    std::stable_sort(
        devices.begin(), devices.end(),
        [](const QCameraDevice& a, const QCameraDevice& b) { return a.id() < b.id(); });
    return devices;
}

std::optional<QStringList> QtCameraSource::deviceNames()
{
    QStringList names;
    for (const QCameraDevice& device : orderedDevices()) {
        // A device without a description is still listed, under its id, so that every later
        // device keeps the position it is opened by.
        const QString name =
            device.description().isEmpty() ? QString::fromUtf8(device.id()) : device.description();
        names.append(name);
    }
    return names;
}

SourceStatus QtCameraSource::start(int deviceIndex, QWidget* owner, FrameSink* sink)
{
    stop();

    // The device is looked up before anything else is built: a QCamera without a device
    // streams test patterns, which must never pass for a camera.
    const QList<QCameraDevice> devices = orderedDevices();
    if (deviceIndex < 0 || deviceIndex >= devices.size())
        return SourceStatus::NoDevice;

    session_ = std::make_unique<QMediaCaptureSession>();
    videoWidget_ = new QVideoWidget(owner);
    if (!videoWidget_->videoSink())
        return SourceStatus::NoVideoInterfaces;

    camera_ = std::make_unique<QCamera>(devices.at(deviceIndex));
    if (camera_->error() != QCamera::NoError)
        return SourceStatus::NoGrabber;

    const QCameraFormat format = PreferredCameraFormat(devices.at(deviceIndex).videoFormats());
    if (!format.isNull()) {
        camera_->setCameraFormat(format);
        if (camera_->cameraFormat() != format)
            return SourceStatus::MediaTypeRejected;
    }

    sink_ = sink;
    frameTap_ = connect(videoWidget_->videoSink(), &QVideoSink::videoFrameChanged, this,
                        &QtCameraSource::onFrame);
    if (!frameTap_)
        return SourceStatus::GrabberNotAdded;

    session_->setCamera(camera_.get());
    session_->setVideoOutput(videoWidget_.data());
    if (session_->camera() != camera_.get() || session_->videoSink() != videoWidget_->videoSink())
        return SourceStatus::GraphNotBuilt;

    if (owner)
        videoWidget_->setGeometry(owner->rect());
    videoWidget_->show();

    camera_->start();
    if (!camera_->isActive() || camera_->error() != QCamera::NoError)
        return SourceStatus::NotRunning;
    return SourceStatus::Running;
}

void QtCameraSource::stop()
{
    // Frames stop first, then everything is taken apart.
    if (frameTap_)
        disconnect(frameTap_);
    frameTap_ = {};
    sink_ = nullptr;
    if (camera_)
        camera_->stop();
    if (videoWidget_)
        videoWidget_->hide();
    if (session_) {
        session_->setVideoOutput(nullptr);
        session_->setCamera(nullptr);
    }
    session_.reset();
    camera_.reset();
    delete videoWidget_.data();
}

void QtCameraSource::onFrame(const QVideoFrame& frame)
{
    if (sink_ && sink_->wantsFrame())
        sink_->deliverFrame(frame.toImage());
}
