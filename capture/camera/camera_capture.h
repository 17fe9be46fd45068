#pragma once

#include "capture/camera/frame_grab_worker.h"
#include "capture/camera/frame_source.h"

#include <memory>

class QComboBox;
class QWidget;

// The decode page's camera: lists the video devices, runs one device's live picture inside a
// widget of the page and, on request, writes the next frame to AppDir + "/ph.bmp" and decodes
// it on a worker thread (NOTIFY_FRAME_SAVED, then NOTIFY_NO_RESULT or NOTIFY_RESULTS).
class CCameraCapture {
public:
    // The real camera (Qt Multimedia).
    CCameraCapture();
    explicit CCameraCapture(std::unique_ptr<FrameSource> source);
    // Stops the camera before anything is released; a running grab finishes first.
    ~CCameraCapture();

    CCameraCapture(const CCameraCapture&) = delete;
    CCameraCapture& operator=(const CCameraCapture&) = delete;

    // Adds the devices' friendly names to combo in a stable order and returns how many were
    // added; -1 when combo is null, there is no device or the devices cannot be enumerated.
    int ListDevices(QComboBox* combo);

    // Starts the live picture of the device at deviceIndex (its position in ListDevices'
    // order) filling owner. 0 when it runs; 1 when there is no device at deviceIndex (no
    // message); otherwise a negative SourceStatus, after showing that step's message.
    int StartPreview(int deviceIndex, QWidget* owner);

    // Stops the picture and releases the device. Returns 1.
    int StopPreview();

    // Nonzero asks for the next frame to be written and decoded.
    void RequestGrab(int value);

    FrameSource& source() { return *source_; }
    // Blocks until no grab is running (for tests and shutdown).
    void waitForGrab() { worker_.waitIdle(); }

private:
    std::unique_ptr<FrameSource> source_;
    FrameGrabWorker worker_;
};

// The message shown for a failed start, empty for 0 and 1.
QString PreviewFailureMessage(SourceStatus status);
