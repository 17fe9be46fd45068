#pragma once

#include "capture/camera/bgr_frame.h"
#include "capture/camera/frame_source.h"
#include "decode/gray_frame.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class DecodeService;

// The camera's frame handling on a thread of its own: the first frame after a grab request is
// written to the frame file and decoded there, so the thread that delivers frames (the window
// thread with Qt Multimedia) never waits for a decode. Frames that arrive while a grab runs
// are dropped; the request is cleared only when the grab has finished.
class FrameGrabWorker : public FrameSink {
public:
    // grabStartHook, when given, is called on the worker thread as each grab begins, before the
    // frame file is written; it lets tests hold a grab while they act.
    explicit FrameGrabWorker(std::function<void()> grabStartHook = {});
    // Lets a running grab finish, then ends the thread.
    ~FrameGrabWorker() override;

    FrameGrabWorker(const FrameGrabWorker&) = delete;
    FrameGrabWorker& operator=(const FrameGrabWorker&) = delete;

    // Where grabbed frames are written, and who decodes them. Set before frames flow.
    void setFramePath(const QString& path);
    void setDecoder(DecodeService* decoder);

    // Asks for the next frame to be written and decoded. Set by the window thread, cleared by
    // the worker only after that frame's save and decode have finished, so a request made while
    // a grab runs is absorbed by it.
    void requestGrab() { requested_.store(true); }
    bool grabRequested() const { return requested_.load(); }

    bool wantsFrame() const override;
    void deliverFrame(const QVideoFrame& frame) override;

    // Blocks until no grab is running or waiting.
    void waitIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // A grabbed frame: its pixels for the frame file and the page, its gray for the reader.
    struct Grab {
        BgrFrame bgr;
        GrayFrame gray;
    };
    std::optional<Grab> pending_;
    QString framePath_;
    DecodeService* decoder_ = nullptr;
    std::atomic<bool> requested_{false};
    const std::function<void()> grabStartHook_; // fixed before the thread starts
    bool quit_ = false;
    std::atomic<bool> busy_{false};
    std::thread thread_;
};
