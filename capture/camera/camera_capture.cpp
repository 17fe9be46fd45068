#include "capture/camera/camera_capture.h"

#include "capture/camera/grab_request.h"
#include "capture/camera/qt_camera_source.h"
#include "platform/app_dir.h"
#include "platform/message.h"

#include <QComboBox>

CCameraCapture::CCameraCapture() : CCameraCapture(std::make_unique<QtCameraSource>()) {}

CCameraCapture::CCameraCapture(std::unique_ptr<FrameSource> source) : source_(std::move(source)) {}

CCameraCapture::~CCameraCapture()
{
    // The source stops delivering before the worker (declared after it) is torn down.
    source_->stop();
}

int CCameraCapture::ListDevices(QComboBox* combo)
{
    if (!combo)
        return -1;
    const std::optional<QStringList> names = source_->deviceNames();
    if (!names || names->isEmpty())
        return -1;
    combo->addItems(*names);
    return static_cast<int>(names->size());
}

// How the steps of the capture pipeline map onto Qt Multimedia, and the message each shows:
//   "Failed to get video interfaces!"       the video widget offers no video sink
//   no device at the position (result 1)    the position is outside QMediaDevices::videoInputs()
//   "Fail to create SampleGrabber, ..."     the QCamera for the device reports an error at once
//                                           (its back-end element cannot be made)
//   "Fail to set media type!"               the camera does not take the chosen frame format
//   "Fail to put sample grabber in graph"   our frame tap cannot be connected to the video sink
//   "Can’t build the graph"                 the session does not take the camera or the output
//   "Failt to read the connected media type" no Qt step fails this way: every frame carries its
//                                           own size and format, so nothing is read up front
//   "Couldn’t run the graph!"               the camera is not active after start()
QString PreviewFailureMessage(SourceStatus status)
{
    switch (status) {
    case SourceStatus::Running:
    case SourceStatus::NoDevice:
        return {};
    case SourceStatus::NoVideoInterfaces:
        return QStringLiteral("Failed to get video interfaces!");
    case SourceStatus::NoGrabber:
        return QStringLiteral("Fail to create SampleGrabber, maybe qedit.dll is not registered?");
    case SourceStatus::MediaTypeRejected:
        return QStringLiteral("Fail to set media type!");
    case SourceStatus::GrabberNotAdded:
        return QStringLiteral("Fail to put sample grabber in graph");
    case SourceStatus::GraphNotBuilt:
        return QStringLiteral("Can\u2019t build the graph");
    case SourceStatus::NoConnectedType:
        return QStringLiteral("Failt to read the connected media type");
    case SourceStatus::NotRunning:
        return QStringLiteral("Couldn\u2019t run the graph!");
    }
    return {};
}

int CCameraCapture::StartPreview(int deviceIndex, QWidget* owner)
{
    worker_.setFramePath(AppFile("/ph.bmp"));
    const SourceStatus status = source_->start(deviceIndex, owner, &worker_);
    const QString message = PreviewFailureMessage(status);
    if (!message.isEmpty())
        ShowMessage(owner, message, MessageIcon::Error);
    return static_cast<int>(status);
}

int CCameraCapture::StopPreview()
{
    source_->stop();
    return 1;
}

void CCameraCapture::RequestGrab(int value)
{
    GrabRequested.store(value);
}
