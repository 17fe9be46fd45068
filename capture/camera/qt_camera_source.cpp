#include "capture/camera/qt_camera_source.h"

#include "capture/camera/camera_format.h"
#include "capture/camera/preview_view.h"

#include <QCamera>
#include <QCoreApplication>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

#include <algorithm>
#include <thread>
#include <utility>

QtCameraSource::QtCameraSource(QObject* parent)
    : QObject(parent), mediaDevices_(new QMediaDevices(this))
{
    // Queued: the first emission comes from inside the QMediaDevices call that builds the media
    // integration, under a lock the handler's own QMediaDevices call would wait on for ever.
    connect(mediaDevices_, &QMediaDevices::videoInputsChanged, this,
            &QtCameraSource::onDevicesChanged, Qt::QueuedConnection);
}

QtCameraSource::~QtCameraSource()
{
    stop();
}

void QtCameraSource::setEvents(SourceEvents events)
{
    events_ = std::move(events);
}

bool QtCameraSource::SameCamera(const QCameraDevice& a, const QCameraDevice& b)
{
    // Qt 6.4's GStreamer back end numbers its devices by their place in its list, so an id
    // names another camera once an earlier one is unplugged; a camera is told by what it is.
    return a.description() == b.description() && a.videoFormats() == b.videoFormats();
}

void QtCameraSource::prepare(std::function<void()> ready)
{
    preparing_ = true;
    // The first QMediaDevices call builds the media integration, which starts GStreamer's device
    // monitor and waits for every device provider to start; one that waits on a slow daemon or
    // device holds the caller for as long. That call is made here on a thread of its own, so
    // that only the device list waits. The thread has no Qt event loop: the integration's bus
    // watch goes to GLib's default context, which the window thread's event loop runs, exactly
    // as when the window thread builds it. The thread is left to finish on its own: a provider
    // that never returns must not keep the program from ending.
    QPointer<QtCameraSource> self(this);
    std::thread([self, ready = std::move(ready)]() mutable {
        QMediaDevices::videoInputs();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, ready = std::move(ready)] {
                if (!self)
                    return;
                self->preparing_ = false;
                if (ready)
                    ready();
            },
            Qt::QueuedConnection);
    }).detach();
}

QList<QCameraDevice> QtCameraSource::orderedDevices()
{
    // Sorted by the system's device id, so that the position the page lists a device at is the
    // position it is opened by, whatever order the back end reports them in.
    QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    std::stable_sort(
        devices.begin(), devices.end(),
        [](const QCameraDevice& a, const QCameraDevice& b) { return a.id() < b.id(); });
    // Qt 6.4 lists a camera twice when its provider announced it while the device monitor was
    // starting (as GStreamer's v4l2 provider does with every camera plugged in at that time):
    // once from the monitor's list and once from the announcement, under two ids.
    QList<QCameraDevice> distinct;
    for (const QCameraDevice& device : devices) {
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&device](const QCameraDevice& d) { return SameCamera(d, device); }))
            distinct.append(device);
    }
    return distinct;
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
        if (!device.isNull() && SameCamera(present, device))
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

    // The frame is only kept while the sink emits; it is shown and handed on from the event
    // loop (frameSent). Reports of an earlier camera are dropped by their generation.
    const auto frameTap =
        connect(videoSink_.get(), &QVideoSink::videoFrameChanged, this,
                [this, generation](const QVideoFrame& frame) { frameSent(frame, generation); });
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
    pendingFrame_ = QVideoFrame();
    delete preview_.data();
}

void QtCameraSource::frameSent(const QVideoFrame& frame, int generation)
{
    if (generation != generation_ || !frame.isValid())
        return;
    ++frames_;
    pendingFrame_ = frame;
    if (frameQueued_)
        return;
    frameQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // stop() drops a waiting frame, so whatever waits is the running camera's.
            frameQueued_ = false;
            const QVideoFrame frame = std::exchange(pendingFrame_, QVideoFrame());
            if (frame.isValid())
                onFrame(frame);
        },
        Qt::QueuedConnection);
}

void QtCameraSource::onFrame(const QVideoFrame& frame)
{
    // Handed on as the camera delivered it: the preview converts only what it paints, the
    // sink only what it grabs.
    if (preview_)
        preview_->showFrame(frame);
    if (sink_ && sink_->wantsFrame())
        sink_->deliverFrame(frame);
}

void QtCameraSource::onDevicesChanged()
{
    // While the integration is still being built on prepare()'s thread, a QMediaDevices call
    // here would wait for it; the list is read once it is ready anyway.
    if (preparing_)
        return;
    if (camera_ && !device_.isNull()) {
        const QList<QCameraDevice> present = QMediaDevices::videoInputs();
        const bool gone = std::none_of(present.begin(), present.end(),
                                       [this](const auto& d) { return SameCamera(d, device_); });
        if (gone && events_.deviceGone)
            events_.deviceGone();
    }
    if (events_.devicesChanged)
        events_.devicesChanged();
}
