#pragma once

#include <QStringList>
#include <QVideoFrame>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// Receives the frames of a running source, on the source's delivery thread.
class FrameSink {
public:
    virtual ~FrameSink() = default;

    // Whether the next frame is wanted. Sources ask before handing a frame on, so that a
    // frame nobody asked for costs only this test.
    virtual bool wantsFrame() const = 0;

    // One frame as the camera delivered it (any pixel format QVideoFrame knows). The sink takes
    // what it needs before it returns and keeps no reference: the frame's buffer may be one of
    // the camera's few.
    virtual void deliverFrame(const QVideoFrame& frame) = 0;
};

// Outcome of opening a source. The negative values follow the steps of building a capture
// pipeline; CCameraCapture shows each one's message.
enum class SourceStatus : int {
    Running = 0,
    NoDevice = 1,           // no device at the requested position
    NoGrabber = -2,         // the camera back end cannot be created for the device
    MediaTypeRejected = -3, // the camera refused the chosen frame format
    GrabberNotAdded = -4,   // the frame tap cannot be attached to the video output
    GraphNotBuilt = -5,     // camera and video output cannot be joined in the session
    NotRunning = -7,        // the camera does not start
};

// What a source reports on its own, always on the window thread. Any member may be empty.
struct SourceEvents {
    // The list of devices changed (a camera was plugged in or removed).
    std::function<void()> devicesChanged;
    // The running camera reported an error; the text is the back end's own.
    std::function<void(const QString& detail)> failed;
    // The running camera's device disappeared.
    std::function<void()> deviceGone;
};

// A camera: lists devices, shows one device's live picture inside a widget and hands its
// frames to a sink.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    // Where the source's own reports go. Set before start().
    virtual void setEvents(SourceEvents events) = 0;

    // Gets the device list ready without making the caller wait: ready runs later on the window
    // thread (never inside this call), once deviceNames() answers without waiting on the
    // camera stack. A camera stack may take seconds to start, or never finish starting; until
    // ready has run, nothing else of the source should be called.
    virtual void prepare(std::function<void()> ready) = 0;

    // Friendly names of the video input devices in a stable order; nullopt when the devices
    // cannot be enumerated.
    virtual std::optional<QStringList> deviceNames() = 0;

    // Opens the device at deviceIndex, shows its picture filling owner and starts handing
    // frames to sink. Anything started before a failure stays until stop().
    virtual SourceStatus start(int deviceIndex, QWidget* owner, FrameSink* sink) = 0;

    // Stops the frames first, then releases the device and the picture. Safe to call when
    // nothing runs. No frame reaches the sink after it returns.
    virtual void stop() = 0;

    // Stops and starts the device of the last start() again, with the same owner and sink.
    virtual SourceStatus restart() = 0;

    // Frames the running device has delivered since construction, wanted or not.
    virtual std::uint64_t framesArrived() const = 0;
};
