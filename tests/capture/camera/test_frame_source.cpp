/*
 * Plays a camera from one stored picture: a worker thread offers the current frame to the sink
 * once per period until told to stop. start() launches that thread and stop() joins it, so at most
 * one runs at a time, and restart() goes through both. The mutex guards the frame and the stop
 * flag, which callers share with the thread. Device changes and failures reach the stored
 * callbacks directly, on the caller's thread.
 */
#include "tests/capture/camera/test_frame_source.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstring>

TestFrameSource::TestFrameSource(std::optional<QStringList> devices,
                                 std::chrono::milliseconds period)
    : devices_(std::move(devices)), period_(period)
{
}

TestFrameSource::~TestFrameSource()
{
    *alive_ = false;
    // Joins the thread while the members it uses still exist; destroying a joinable std::thread
    // would end the program.
    stop();
}

QVideoFrame VideoFrameOf(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(
        rgb.size(), QVideoFrameFormat::pixelFormatFromImageFormat(QImage::Format_RGB32)));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int row = 0; row < rgb.height(); ++row)
        std::memcpy(frame.bits(0) + row * frame.bytesPerLine(0), rgb.constScanLine(row),
                    std::size_t(rgb.width()) * 4);
    frame.unmap();
    return frame;
}

void TestFrameSource::setFrame(const QImage& frame)
{
    // A frame of its own: the delivery thread reads it without touching the caller's image.
    QVideoFrame copy = VideoFrameOf(frame);
    std::lock_guard lock(mutex_);
    // The old frame ends up in copy, which was declared before the lock and is therefore released
    // after the mutex is free.
    std::swap(frame_, copy);
}

void TestFrameSource::failNextStart(SourceStatus status)
{
    failure_ = status;
}

void TestFrameSource::setStalled(bool stalled)
{
    stalled_.store(stalled);
}

void TestFrameSource::setDevices(std::optional<QStringList> devices)
{
    devices_ = std::move(devices);
    const bool gone = running_.load() && !(devices_ && devices_->contains(startedName_));
    if (gone && events_.deviceGone)
        events_.deviceGone();
    if (events_.devicesChanged)
        events_.devicesChanged();
}

void TestFrameSource::reportFailure(const QString& detail)
{
    if (events_.failed)
        events_.failed(detail);
}

void TestFrameSource::setEvents(SourceEvents events)
{
    events_ = std::move(events);
}

void TestFrameSource::prepare(std::function<void()> ready)
{
    // The application is the timer's context, so the answer can come due after this source is
    // gone; the shared flag, captured by value, then suppresses it.
    QTimer::singleShot(prepareDelay_, QCoreApplication::instance(),
                       [alive = alive_, ready = std::move(ready)] {
                           if (*alive && ready)
                               ready();
                       });
}

std::optional<QStringList> TestFrameSource::deviceNames()
{
    return devices_;
}

SourceStatus TestFrameSource::start(int deviceIndex, QWidget* owner, FrameSink* sink)
{
    stop();
    if (!devices_ || deviceIndex < 0 || deviceIndex >= devices_->size())
        return SourceStatus::NoDevice;
    if (failure_) {
        const SourceStatus status = *failure_;
        failure_.reset();
        return status;
    }
    startedDevice_ = deviceIndex;
    startedName_ = devices_->at(deviceIndex);
    owner_ = owner;
    sink_ = sink;
    ++starts_;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    running_.store(true);
    thread_ = std::thread([this, sink] { run(sink); });
    return SourceStatus::Running;
}

void TestFrameSource::stop()
{
    if (!thread_.joinable())
        return;
    {
        // Set under the mutex so that the thread cannot miss the wake-up between testing the flag
        // and waiting. The lock ends before join(), since the thread needs it to leave its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopRequested_.notify_all();
    thread_.join();
    running_.store(false);
    owner_ = nullptr;
}

SourceStatus TestFrameSource::restart()
{
    const int device = startedDevice_;
    QWidget* owner = owner_;
    FrameSink* sink = sink_;
    stop();
    // Looked up by name, as a real device would be: it may have moved or gone meanwhile.
    const int index = devices_ ? static_cast<int>(devices_->indexOf(startedName_)) : -1;
    // If B was started at 1 from the names A, B and only B is left, index is 0; a missing name
    // gives -1, which start() answers with NoDevice.
    return start(device < 0 ? device : index, owner, sink);
}

void TestFrameSource::run(FrameSink* sink)
{
    std::unique_lock lock(mutex_);
    // A timeout with the flag unset gives false and makes one tick. The mutex is free only during
    // the wait, so a sink must not call setFrame() or stop() from deliverFrame().
    while (!stopRequested_.wait_for(lock, period_, [this] { return stopping_; })) {
        if (stalled_.load())
            continue;
        arrived_.fetch_add(1);
        if (!frame_.isValid() || !sink->wantsFrame())
            continue;
        // Delivered under the lock so that setFrame() never frees a picture being read.
        sink->deliverFrame(frame_);
        delivered_.fetch_add(1);
    }
}
