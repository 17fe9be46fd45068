#include "capture/camera/qt_camera_source.h"

#include "capture/camera/camera_format.h"
#include "capture/camera/preview_view.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

#include <algorithm>

QtCameraSource::QtCameraSource(QObject* parent)
    : QObject(parent), mediaDevices_(new QMediaDevices(this))
{
    connect(mediaDevices_, &QMediaDevices::videoInputsChanged, this,
            &QtCameraSource::onDevicesChanged);
}

QtCameraSource::~QtCameraSource()
{
    stop();
}

void QtCameraSource::setEvents(SourceEvents events)
{
    events_ = std::move(events);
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
    return open(devices.at(deviceIndex), owner, sink);
}

SourceStatus QtCameraSource::restart()
{
    const QCameraDevice device = device_;
    QWidget* owner = owner_;
    FrameSink* sink = sink_;
    stop();
    // The same device by id: its position may have changed meanwhile, or it may be gone.
    for (const QCameraDevice& present : QMediaDevices::videoInputs()) {
        if (!device.isNull() && present.id() == device.id())
            return open(present, owner, sink);
    }
    return SourceStatus::NoDevice;
}

SourceStatus QtCameraSource::open(const QCameraDevice& device, QWidget* owner, FrameSink* sink)
{
    device_ = device;
    owner_ = owner;
    sink_ = sink;
    const int generation = ++generation_;

    session_ = std::make_unique<QMediaCaptureSession>();
    videoSink_ = std::make_unique<QVideoSink>();

    camera_ = std::make_unique<QCamera>(device);
    if (camera_->error() != QCamera::NoError)
        return SourceStatus::NoGrabber;

    const QCameraFormat format = PreferredCameraFormat(device.videoFormats());
    if (!format.isNull()) {
        camera_->setCameraFormat(format);
        if (camera_->cameraFormat() != format)
            return SourceStatus::MediaTypeRejected;
    }

    // Reports of an earlier camera that are still queued are dropped by their generation.
    const auto frameTap = connect(videoSink_.get(), &QVideoSink::videoFrameChanged, this,
                                  [this, generation](const QVideoFrame& frame) {
                                      if (generation == generation_)
                                          onFrame(frame);
                                  });
    if (!frameTap)
        return SourceStatus::GrabberNotAdded;
    // Queued: the error is handled once the camera's own call has returned, since handling it
    // may take the camera apart.
    connect(
        camera_.get(), &QCamera::errorOccurred, this,
        [this, generation](QCamera::Error, const QString& text) {
            if (generation == generation_ && events_.failed)
                events_.failed(text);
        },
        Qt::QueuedConnection);

    // The output first, then the camera: a sink joined to a session whose camera is already
    // set is added to a pipeline that is being built, and with Qt 6.4's GStreamer back end it
    // then often stays short of playing after the first frame.
    session_->setVideoSink(videoSink_.get());
    session_->setCamera(camera_.get());
    if (session_->camera() != camera_.get() || session_->videoSink() != videoSink_.get())
        return SourceStatus::GraphNotBuilt;

    preview_ = new PreviewView(owner);
    if (owner)
        preview_->setGeometry(owner->rect());
    preview_->show();

    camera_->start();
    if (!camera_->isActive() || camera_->error() != QCamera::NoError)
        return SourceStatus::NotRunning;
    return SourceStatus::Running;
}

void QtCameraSource::stop()
{
    // Frames stop first (nothing from this camera counts any more), then everything is taken
    // apart.
    ++generation_;
    sink_ = nullptr;
    if (camera_)
        camera_->stop();
    // Taken apart in the reverse order of open(): with the sink removed first, the back end
    // puts a sink of its own in its place that can hold the camera's thread while the camera is
    // removed, and the removal then never returns.
    if (session_) {
        session_->setCamera(nullptr);
        session_->setVideoSink(nullptr);
    }
    session_.reset();
    camera_.reset();
    videoSink_.reset();
    delete preview_.data();
}

void QtCameraSource::onFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    ++frames_;
    const QImage image = frame.toImage();
    if (preview_)
        preview_->showFrame(image);
    if (sink_ && sink_->wantsFrame())
        sink_->deliverFrame(image);
}

void QtCameraSource::onDevicesChanged()
{
    if (camera_ && !device_.isNull()) {
        const QList<QCameraDevice> present = QMediaDevices::videoInputs();
        const bool gone = std::none_of(present.begin(), present.end(),
                                       [this](const auto& d) { return d.id() == device_.id(); });
        if (gone && events_.deviceGone)
            events_.deviceGone();
    }
    if (events_.devicesChanged)
        events_.devicesChanged();
}
