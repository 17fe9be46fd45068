#pragma once

#include "capture/camera/frame_grab_worker.h"
#include "capture/camera/frame_source.h"
#include "capture/camera/preview_watchdog.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QComboBox;
class QWidget;

// The decode page's camera: lists the video devices, runs one device's live picture inside a
// widget of the page and, on request, writes the next frame to AppDir + "/ph.bmp" and decodes
// it on a worker thread through the decode service, whose report carries the frame.
//
// A running preview is watched: when no frame arrives for a while or the camera reports an
// error, the camera is restarted once; when that does not help, or the device is unplugged,
// the preview is stopped and the owner is told why (PreviewLostHandler).
class CCameraCapture {
public:
    // The real camera (Qt Multimedia).
    CCameraCapture();
    // grabStartHook: see FrameGrabWorker.
    explicit CCameraCapture(std::unique_ptr<FrameSource> source,
                            std::function<void()> grabStartHook = {});
    // Stops the camera before anything is released; a running grab finishes first.
    ~CCameraCapture();

    CCameraCapture(const CCameraCapture&) = delete;
    CCameraCapture& operator=(const CCameraCapture&) = delete;

    // Gets the camera stack ready on its own time; ready runs later on the window thread, once
    // ListDevices() answers at once. Nothing else is to be asked of the camera before.
    void Prepare(std::function<void()> ready) { source_->prepare(std::move(ready)); }

    // Adds the devices' friendly names to combo in a stable order and returns how many were
    // added; -1 when combo is null, there is no device or the devices cannot be enumerated.
    int ListDevices(QComboBox* combo);

    // Starts the live picture of the device at deviceIndex (its position in ListDevices'
    // order) filling owner. 0 when it runs; 1 when there is no device at deviceIndex (no
    // message); otherwise a negative SourceStatus, after showing that step's message.
    int StartPreview(int deviceIndex, QWidget* owner);

    // Stops the picture and releases the device.
    void StopPreview();

    // Asks for the next frame to be written and decoded. A request made while a grab runs is
    // absorbed by it.
    void RequestGrab();
    // Whether a grab was asked for and has not finished yet, and how many were asked for.
    bool grabRequested() const { return worker_.grabRequested(); }
    int grabsRequested() const { return grabsRequested_; }
    // Who decodes the grabbed frames (none: they are only written). Set before a preview runs.
    void setDecoder(DecodeService* decoder) { worker_.setDecoder(decoder); }

    // Called on the window thread after the camera has stopped a running preview by itself,
    // with the text that tells the user what happened and what to try.
    using PreviewLostHandler = std::function<void(const QString& message)>;
    void setPreviewLostHandler(PreviewLostHandler handler) { previewLost_ = std::move(handler); }
    // Called on the window thread when a camera was plugged in or removed.
    void setDevicesChangedHandler(std::function<void()> handler);

    // How long a running preview may go without a frame before it is restarted (and, after
    // a restart, given up).
    static constexpr std::chrono::milliseconds kFramePatience{4000};
    void setFramePatience(std::chrono::milliseconds patience);

    FrameSource& source() { return *source_; }
    // Blocks until no grab is running (for tests and shutdown).
    void waitForGrab() { worker_.waitIdle(); }

private:
    enum class Trouble { NoFrames, CameraError, DeviceGone };

    void watch();
    void onFailure(const QString& detail);
    void act(PreviewWatchdog::Action action, Trouble trouble, const QString& detail);
    void giveUp(Trouble trouble, const QString& detail);

    std::unique_ptr<FrameSource> source_;
    FrameGrabWorker worker_;
    PreviewWatchdog watchdog_{kFramePatience};
    QTimer watchTimer_;
    bool previewing_ = false;
    int grabsRequested_ = 0;
    PreviewLostHandler previewLost_;
    std::function<void()> devicesChanged_;
};

// The message shown for a failed start, empty for 0 and 1.
QString PreviewFailureMessage(SourceStatus status);

// What the user is told when a running preview had to be stopped.
QString NoFramesMessage();
QString CameraErrorMessage(const QString& detail);
QString CameraGoneMessage();
