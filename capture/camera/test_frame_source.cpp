/*
 * Delivers one settable picture to a sink repeatedly from a thread of its own. start() launches
 * run(), whose timed wait on stopRequested_ doubles as the frame clock, so stop() ends it without
 * sitting out a period. mutex_ guards frame_ and stopping_, which the delivery thread shares with
 * the callers.
 */
#include "capture/camera/test_frame_source.h"

TestFrameSource::TestFrameSource(std::optional<QStringList> devices,
                                 std::chrono::milliseconds period)
    : devices_(std::move(devices)), period_(period)
{
}

TestFrameSource::~TestFrameSource()
{
    stop();
}

void TestFrameSource::setFrame(const QImage& frame)
{
    // A private deep copy: the delivery thread reads it without touching the caller's image.
    QImage copy = frame.copy();
    std::lock_guard lock(mutex_);
    // The old picture leaves in copy, which is destroyed after lock, so it is released outside the
    // mutex.
    frame_.swap(copy);
}

void TestFrameSource::failNextStart(SourceStatus status)
{
    failure_ = status;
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
    // Used up by one start; a start refused above for its index leaves it pending.
    if (failure_) {
        const SourceStatus status = *failure_;
        failure_.reset();
        return status;
    }
    startedDevice_ = deviceIndex;
    owner_ = owner;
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
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopRequested_.notify_all();
    thread_.join();
    running_.store(false);
    owner_ = nullptr;
}

void TestFrameSource::run(FrameSink* sink)
{
    std::unique_lock lock(mutex_);
    // False means the period ran out. The lock is then held until the next wait, so deliverFrame()
    // must not call setFrame() or stop().
    while (!stopRequested_.wait_for(lock, period_, [this] { return stopping_; })) {
        if (frame_.isNull() || !sink->wantsFrame())
            continue;
        // Delivered under the lock so that setFrame() never frees a picture being read.
        sink->deliverFrame(frame_);
        delivered_.fetch_add(1);
    }
}
