#pragma once

#include "capture/camera/frame_source.h"

#include <QImage>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A camera without hardware: a fixed list of device names and a picture that is delivered as a
// frame on a thread of its own at a steady rate while started, the way a capture stream
// delivers. Used wherever a real camera cannot be had.
//
// Its frames are video frames in a 32-bit RGB format (VideoFrameOf), not the YUV a webcam
// sends, so that what a grab writes can be compared byte for byte with the picture; the YUV
// paths run in the tests of video_frame_pixels and on the virtual cameras.
//
// Like the real camera stack it answers prepare() only later, from the event loop, and a delay
// can be set to stand for a device provider that is slow to start.
// The picture as a video frame of 32-bit RGB pixels in memory, as a sink maps it.
QVideoFrame VideoFrameOf(const QImage& picture);

class TestFrameSource : public FrameSource {
public:
    // No names means no device; nullopt means the devices cannot be enumerated.
    explicit TestFrameSource(std::optional<QStringList> devices = QStringList{"Test Camera"},
                             std::chrono::milliseconds period = std::chrono::milliseconds(10));
    ~TestFrameSource() override;

    // The picture every following frame shows. Any thread.
    void setFrame(const QImage& frame);

    // Makes the next start() fail with status (after the device lookup, like a real pipeline
    // step would).
    void failNextStart(SourceStatus status);

    // While stalled, a running source delivers no frames at all, like a pipeline that hangs.
    // Any thread.
    void setStalled(bool stalled);
    // A camera plugged in or removed: the new list of names. Reports the change and, when the
    // running device's name is gone, the lost device. Window thread.
    void setDevices(std::optional<QStringList> devices);
    // The running camera reports an error. Window thread.
    void reportFailure(const QString& detail);

    // How long prepare() takes to answer (0 by default: at the next turn of the event loop).
    void setPrepareDelay(std::chrono::milliseconds delay) { prepareDelay_ = delay; }

    void setEvents(SourceEvents events) override;
    void prepare(std::function<void()> ready) override;
    std::optional<QStringList> deviceNames() override;
    SourceStatus start(int deviceIndex, QWidget* owner, FrameSink* sink) override;
    void stop() override;
    SourceStatus restart() override;
    std::uint64_t framesArrived() const override { return arrived_.load(); }

    bool running() const { return running_.load(); }
    int startedDevice() const { return startedDevice_; }
    QWidget* owner() const { return owner_; }
    // Frames handed to the sink since construction.
    int framesDelivered() const { return delivered_.load(); }
    // Successful starts since construction, restarts included.
    int starts() const { return starts_; }

private:
    void run(FrameSink* sink);

    std::optional<QStringList> devices_;
    const std::chrono::milliseconds period_;
    std::chrono::milliseconds prepareDelay_{0};
    // Tells a pending prepare() answer whether this source still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<SourceStatus> failure_;
    SourceEvents events_;
    int startedDevice_ = -1;
    QString startedName_;
    QWidget* owner_ = nullptr;
    FrameSink* sink_ = nullptr;
    int starts_ = 0;

    std::mutex mutex_;
    std::condition_variable stopRequested_;
    QVideoFrame frame_;
    bool stopping_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<int> delivered_{0};
    std::atomic<std::uint64_t> arrived_{0};
    std::thread thread_;
};
