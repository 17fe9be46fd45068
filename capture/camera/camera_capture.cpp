#include "capture/camera/camera_capture.h"

#include "capture/camera/grab_request.h"
#include "capture/camera/qt_camera_source.h"
#include "platform/app_dir.h"
#include "platform/message.h"

#include <QComboBox>

CCameraCapture::CCameraCapture() : CCameraCapture(std::make_unique<QtCameraSource>()) {}

namespace {

// How often a running preview's frame count is looked at.
constexpr std::chrono::milliseconds kWatchPeriod{250};

} // namespace

CCameraCapture::CCameraCapture(std::unique_ptr<FrameSource> source,
                               std::function<void()> grabStartHook)
    : source_(std::move(source)), worker_(std::move(grabStartHook))
{
    watchTimer_.setInterval(kWatchPeriod);
    QObject::connect(&watchTimer_, &QTimer::timeout, &watchTimer_, [this] { watch(); });
    source_->setEvents({
        [this] {
            if (devicesChanged_)
                devicesChanged_();
        },
        [this](const QString& detail) { onFailure(detail); },
        [this] {
            if (previewing_)
                giveUp(Trouble::DeviceGone, {});
        },
    });
}

CCameraCapture::~CCameraCapture()
{
    watchTimer_.stop();
    // The source stops delivering before the worker (declared after it) is torn down.
    source_->stop();
    source_->setEvents({});
}

void CCameraCapture::setDevicesChangedHandler(std::function<void()> handler)
{
    devicesChanged_ = std::move(handler);
}

void CCameraCapture::setFramePatience(std::chrono::milliseconds patience)
{
    watchdog_.setPatience(patience);
}

QString NoFramesMessage()
{
    return QStringLiteral("摄像头没有送来画面，预览已停止。\r\n"
                          "请确认摄像头没有被其他程序占用，然后重新勾选 启动预览；"
                          "仍不行时请重新插拔摄像头或选择其他视频设备。");
}

QString CameraErrorMessage(const QString& detail)
{
    return QStringLiteral("摄像头出错，预览已停止（%1）。\r\n"
                          "请重新插拔摄像头或选择其他视频设备，然后重新勾选 启动预览。")
        .arg(detail.isEmpty() ? QStringLiteral("未知错误") : detail);
}

QString CameraGoneMessage()
{
    return QStringLiteral("摄像头已断开，预览已停止。\r\n"
                          "请重新连接摄像头或选择其他视频设备，然后重新勾选 启动预览。");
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

// How a start can fail on Qt Multimedia, and what the user is told:
//   no device at the position (result 1)    the position is outside QMediaDevices::videoInputs()
//   NoGrabber                               the QCamera for the device reports an error at once
//                                           (its GStreamer source element cannot be made)
//   MediaTypeRejected                       the camera does not take the chosen frame format
//   GrabberNotAdded                         our frame tap cannot be connected to the video sink
//   GraphNotBuilt                           the session does not take the camera or the output
//   NotRunning                              the camera is not active after start()
QString PreviewFailureMessage(SourceStatus status)
{
    switch (status) {
    case SourceStatus::Running:
    case SourceStatus::NoDevice:
        return {};
    case SourceStatus::NoGrabber:
        return QStringLiteral("Cannot open the camera: the video device reported an error (is "
                              "another program using it?)");
    case SourceStatus::MediaTypeRejected:
        return QStringLiteral("The camera does not take the chosen video format");
    case SourceStatus::GrabberNotAdded:
        return QStringLiteral(
            "Cannot take frames from the camera: the video sink could not be connected");
    case SourceStatus::GraphNotBuilt:
        return QStringLiteral(
            "Cannot start the camera: the capture session refused the camera or the preview");
    case SourceStatus::NotRunning:
        return QStringLiteral("The camera did not start streaming");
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
    previewing_ = status == SourceStatus::Running;
    if (previewing_) {
        watchdog_.started(PreviewWatchdog::Clock::now(), source_->framesArrived());
        watchTimer_.start();
    }
    return static_cast<int>(status);
}

void CCameraCapture::StopPreview()
{
    previewing_ = false;
    watchTimer_.stop();
    source_->stop();
}

void CCameraCapture::watch()
{
    if (previewing_)
        act(watchdog_.check(PreviewWatchdog::Clock::now(), source_->framesArrived()),
            Trouble::NoFrames, {});
}

void CCameraCapture::onFailure(const QString& detail)
{
    if (previewing_)
        act(watchdog_.failed(), Trouble::CameraError, detail);
}

void CCameraCapture::act(PreviewWatchdog::Action action, Trouble trouble, const QString& detail)
{
    switch (action) {
    case PreviewWatchdog::Action::None:
        return;
    case PreviewWatchdog::Action::Restart:
        if (source_->restart() == SourceStatus::Running) {
            watchdog_.restarted(PreviewWatchdog::Clock::now(), source_->framesArrived());
            return;
        }
        giveUp(trouble, detail);
        return;
    case PreviewWatchdog::Action::GiveUp:
        giveUp(trouble, detail);
        return;
    }
}

void CCameraCapture::giveUp(Trouble trouble, const QString& detail)
{
    StopPreview();
    QString message;
    switch (trouble) {
    case Trouble::NoFrames:
        message = NoFramesMessage();
        break;
    case Trouble::CameraError:
        message = CameraErrorMessage(detail);
        break;
    case Trouble::DeviceGone:
        message = CameraGoneMessage();
        break;
    }
    if (previewLost_)
        previewLost_(message);
}

void CCameraCapture::RequestGrab()
{
    GrabRequested.store(true);
}
