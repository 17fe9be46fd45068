#include "capture/camera/frame_grab_worker.h"

#include "capture/camera/save_frame.h"
#include "capture/camera/video_frame_pixels.h"

FrameGrabWorker::FrameGrabWorker(std::function<void()> grabStartHook)
    : grabStartHook_(std::move(grabStartHook)), thread_([this] { run(); })
{
}

FrameGrabWorker::~FrameGrabWorker()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void FrameGrabWorker::setFramePath(const QString& path)
{
    std::lock_guard lock(mutex_);
    framePath_ = path;
}

void FrameGrabWorker::setDecoder(DecodeService* decoder)
{
    std::lock_guard lock(mutex_);
    decoder_ = decoder;
}

bool FrameGrabWorker::wantsFrame() const
{
    return requested_.load() && !busy_.load();
}

void FrameGrabWorker::deliverFrame(const QVideoFrame& frame)
{
    if (!requested_.load())
        return;
    bool idle = false;
    if (!busy_.compare_exchange_strong(idle, true))
        return; // a grab is running; this frame flows on unprocessed
    // Taken here so that the worker owns every byte it touches and the camera's buffer goes
    // back at once: the gray straight from the frame's samples, the colour pixels once for the
    // frame file.
    Grab grab{ToBottomUpBgr(QVideoFrame(frame).toImage()), GrayOfVideoFrame(frame)};
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(grab);
    }
    wake_.notify_one();
}

void FrameGrabWorker::waitIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !busy_.load(); });
}

void FrameGrabWorker::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
        if (!pending_)
            return; // quit with nothing left to do
        Grab frame = std::move(*pending_);
        pending_.reset();
        const QString path = framePath_;
        DecodeService* decoder = decoder_;
        lock.unlock();

        if (grabStartHook_)
            grabStartHook_();
        if (!frame.bgr.pixels.empty())
            SaveFrameAndDecode(frame.bgr, frame.gray, path, decoder);

        lock.lock();
        requested_.store(false);
        busy_.store(false);
        idle_.notify_all();
    }
}
