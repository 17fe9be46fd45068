#include "pages/decode/decode_page.h"

#include "capture/camera/qt_camera_source.h"
#include "capture/camera/save_frame.h"
#include "capture/handoff/decode_frame.h"
#include "pages/decode/picture_input.h"
#include "pages/decode/result_actions.h"
#include "pages/decode/result_text.h"
#include "pages/display/picture_area.h"
#include "platform/app_dir.h"
#include "platform/dialog_units.h"
#include "platform/file_error.h"
#include "platform/gbk.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "platform/page_layout.h"
#include "platform/skin.h"
#include "platform/sound.h"
#include "platform/window_title.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

constexpr int kTickMs = 1000;
// How long after the first listing the page waits for a camera before saying there is none.
constexpr int kNoCameraGraceMs = 2000;
// How long the camera stack may take to answer at all before the page says there is no camera.
constexpr int kCameraStackPatienceMs = 15000;
// A shown picture is kept at most this many times the picture area's size: enough to stay
// sharp, small enough to repaint quickly.
constexpr int kShownScale = 2;

} // namespace

DecodePage::DecodePage(QWidget* parent) : DecodePage(std::make_unique<QtCameraSource>(), {}, parent)
{
}

DecodePage::DecodePage(std::unique_ptr<FrameSource> cameraSource, std::function<void()> playSound,
                       QWidget* parent)
    : QWidget(parent), camera_(std::move(cameraSource)),
      playSound_(playSound ? std::move(playSound) : PlayNotifySound)
{
    buildControls();
    initialise();
}

DecodePage::~DecodePage()
{
    tickTimer_->stop();
    // The camera stops before the preview area it draws into goes.
    camera_.StopPreview();
}

QString DecodePage::HelpText()
{
    return QStringLiteral("选择 启动预览 选项，查看摄像头预览。\r\n\r\n"
                          "选择 自动解码 选项，自动对摄像头截图并解码。\r\n\r\n"
                          "点击 视频解码 按钮，可对摄像头截图并解码。\r\n\r\n"
                          "点击 截图解码 按钮，可进行屏幕截图并解码。");
}

void DecodePage::buildControls()
{
    const QFont font = UiFont();
    setFont(font);
    const DialogUnits du(font);
    setFixedSize(du.size(395, 282));

    previewArea_ = AddControl<QFrame>(this, du, IDC_PREVIEW_AREA, 3, 2, 193, 185);
    previewArea_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    previewArea_->setAutoFillBackground(true);
    QPalette gray = previewArea_->palette();
    gray.setColor(QPalette::Window, Qt::gray);
    previewArea_->setPalette(gray);

    pictureArea_ = AddControl<PictureArea>(this, du, IDC_PICTURE, 201, 2, 191, 186);
    pictureArea_->setPicture(&shownPicture_);
    pictureArea_->installEventFilter(this);

    AddGroupBox(this, du, QStringLiteral("参数"), 2, 190, 194, 66);

    AddLabel(this, du, QStringLiteral("视频设备："), 8, 201, 40, 8);
    devices_ = AddControl<QComboBox>(this, du, IDC_VIDEO_DEVICES, 50, 199, 141, 12);

    AddLabel(this, du, QStringLiteral("输出编码："), 8, 219, 42, 8);
    outputEncoding_ = AddControl<QComboBox>(this, du, IDC_OUTPUT_ENCODING, 51, 217, 140, 12);

    AddLabel(this, du, QStringLiteral("解码间隔："), 8, 238, 42, 8);
    interval_ = AddControl<QLineEdit>(this, du, IDC_INTERVAL, 51, 236, 29, 14);
    interval_->setMaxLength(1);
    interval_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), interval_));
    AddLabel(this, du, QStringLiteral("秒"), 83, 238, 10, 8);

    preview_ = AddControl<QCheckBox>(this, du, IDC_PREVIEW, 100, 237, 46, 10);
    preview_->setText(QStringLiteral("启动预览"));
    autoDecode_ = AddControl<QCheckBox>(this, du, IDC_AUTO_DECODE, 148, 237, 45, 10);
    autoDecode_->setText(QStringLiteral("自动解码"));
    autoDecode_->setEnabled(false);

    cameraDecode_ = AddControl<QPushButton>(this, du, IDC_CAMERA_DECODE, 25, 261, 46, 17);
    cameraDecode_->setText(QStringLiteral("视频解码"));
    cameraDecode_->setEnabled(false);
    screenshotDecode_ = AddControl<QPushButton>(this, du, IDC_SCREENSHOT_DECODE, 122, 262, 46, 16);
    screenshotDecode_->setText(QStringLiteral("截图解码"));

    auto* resultLabel = AddControl<QLabel>(this, du, IDC_RESULT_LABEL, 206, 191, 41, 8);
    resultLabel->setText(QStringLiteral("解码内容："));
    result_ = AddControl<QPlainTextEdit>(this, du, IDC_RESULT, 203, 201, 190, 74);
    resultActions_ = new ResultActions(this);
    du.place(resultActions_, 250, 189, 143, 11);

    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(kTickMs);
    PictureInput::PageHooks hooks;
    hooks.disarmAutoDecode = [this] { DisarmAutoDecode(); };
    hooks.showPicture = [this](const QImage& picture) { ShowPicture(picture); };
    pictureInput_ = new PictureInput(*this, result_, std::move(hooks));
    pictureInput_->openButton()->setObjectName(QString::number(IDC_OPEN_PICTURE));
    du.place(pictureInput_->openButton(), 74, 261, 45, 17);

    connect(cameraDecode_, &QPushButton::clicked, this, &DecodePage::OnCameraDecode);
    connect(preview_, &QCheckBox::clicked, this, &DecodePage::OnPreviewClicked);
    connect(autoDecode_, &QCheckBox::clicked, this, &DecodePage::OnAutoDecodeClicked);
    connect(screenshotDecode_, &QPushButton::clicked, this, &DecodePage::OnScreenshotDecode);
    connect(tickTimer_, &QTimer::timeout, this, &DecodePage::OnTimer);
}

void DecodePage::initialise()
{
    WriteControls();
    setResultText(HelpText());

    outputEncoding_->insertItem(kOutputAsIs, QStringLiteral("UTF8编码"));
    outputEncoding_->insertItem(kOutputUtf8Oem, QStringLiteral("UNICODE编码"));
    outputEncoding_->insertItem(kOutputUtf8Ansi, QStringLiteral("中文编码"));
    outputEncoding_->setCurrentIndex(kOutputUtf8Ansi);
    // Connected only now, so that filling the list shows nothing.
    connect(outputEncoding_, &QComboBox::currentIndexChanged, this,
            &DecodePage::OnOutputEncodingChanged);

    pictureShown_ = false;

    camera_.setPreviewLostHandler([this](const QString& message) {
        // The camera stopped by itself: the page returns to its stopped state and says why.
        if (previewRunning_)
            OnPreviewClicked();
        ShowMessage(window(), message, MessageIcon::Error);
    });
    camera_.setDevicesChangedHandler([this] { OnDevicesChanged(); });

    // The cameras are listed once the camera stack is up, which may take seconds and never
    // holds up the window; until then the preview cannot be started.
    preview_->setEnabled(false);
    // A camera stack that does not answer at all is, to the user, no camera; if it answers
    // later, its cameras are listed then.
    noCameraTimer_ = new QTimer(this);
    noCameraTimer_->setSingleShot(true);
    connect(noCameraTimer_, &QTimer::timeout, this, &DecodePage::sayNoCamera);
    noCameraTimer_->start(kCameraStackPatienceMs);
    camera_.Prepare([this] { onCameraStackReady(); });

    setWindowTitle(WindowTitle());
    tickTimer_->start();
}

void DecodePage::onCameraStackReady()
{
    cameraStackReady_ = true;
    OnDevicesChanged();
    // Device providers may still be announcing the cameras that are plugged in: "no camera" is
    // said only when none has appeared a little later.
    if (devices_->count() == 0)
        noCameraTimer_->start(kNoCameraGraceMs);
    else
        noCameraTimer_->stop();
}

void DecodePage::sayNoCamera()
{
    if (devices_->count() > 0 || noCameraSaid_)
        return;
    noCameraSaid_ = true;
    ShowMessage(window(), QStringLiteral("无法获取摄像头信息"), MessageIcon::Error);
}

void DecodePage::ReadControls()
{
    autoDecodeCheck_ = autoDecode_->isChecked() ? 1 : 0;
    previewCheck_ = preview_->isChecked() ? 1 : 0;
    intervalText_ = interval_->text();
}

void DecodePage::WriteControls()
{
    autoDecode_->setChecked(autoDecodeCheck_ != 0);
    preview_->setChecked(previewCheck_ != 0);
    interval_->setText(intervalText_);
}

bool DecodePage::event(QEvent* event)
{
    if (event->type() == NotifyEvent::eventType()) {
        handleNotify(static_cast<NotifyEvent*>(event)->code());
        return true;
    }
    return QWidget::event(event);
}

bool DecodePage::eventFilter(QObject* watched, QEvent* event)
{
    // The flag decides whether a repaint of the picture area draws the held picture.
    if (watched == pictureArea_ && event->type() == QEvent::Paint)
        pictureArea_->setPictureShown(pictureShown_);
    return QWidget::eventFilter(watched, event);
}

void DecodePage::handleNotify(int code)
{
    ReadControls();
    switch (code) {
    case NOTIFY_NO_RESULT:
        setResultText(QStringLiteral("无解码内容"));
        resultActions_->Clear();
        break;
    case NOTIFY_RESULTS:
        showResults();
        break;
    case NOTIFY_FRAME_SAVED:
        showGrabbedFrame();
        break;
    case NOTIFY_SHOW:
        show();
        break;
    default:
        break;
    }
}

void DecodePage::showResults()
{
    const DecodeResultSnapshot results = ReadDecodeResults();
    if (results.count <= 0)
        return;
    const int count = std::min<int>(results.count, DECODE_AREA_RECORDS);
    const QByteArray text =
        BuildResultText(results.records, count, outputEncoding_->currentIndex());
    setResultText(FromGbk(text));
    resultActions_->SetRecords(results.records, count, outputEncoding_->currentIndex());
    playSound_();
}

void DecodePage::setResultText(const QString& text)
{
    // The texts use CR LF line ends; the box keeps plain line feeds.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result_->setPlainText(lines);
}

void DecodePage::showGrabbedFrame()
{
    const GrabbedFrame frame = TakeLastFrame();
    if (frame.picture.isNull())
        return;
    ShowPicture(frame.picture);
    // Said once while the file keeps failing, not at every timed grab.
    if (frame.writeError != 0 && !frameFileWarned_) {
        frameFileWarned_ = true;
        ShowMessage(this,
                    WorkingFileNotWritten(QStringLiteral("ph.bmp"), frame.writeError) +
                        QStringLiteral("\n\n视频画面仍照常解码，显示的是本次的画面和结果。"),
                    MessageIcon::Warning);
    }
    if (frame.writeError == 0)
        frameFileWarned_ = false;
}

void DecodePage::ShowPicture(const QImage& picture)
{
    const QSize limit = pictureArea_->size() * kShownScale;
    shownPicture_.SetPicture(
        picture.width() > limit.width() || picture.height() > limit.height()
            ? picture.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : picture);
    pictureShown_ = true;
    pictureArea_->setPictureShown(true);
    pictureArea_->redrawNow();
}

void DecodePage::OnTimer()
{
    ++timerTicks_;
    if (!autoDecodeOn_)
        return;
    if (timerTicks_ - lastGrabTick_ >= autoIntervalSeconds_) {
        lastGrabTick_ = timerTicks_;
        camera_.RequestGrab();
    }
}

void DecodePage::OnCameraDecode()
{
    camera_.RequestGrab();
}

void DecodePage::OnPreviewClicked()
{
    ReadControls();
    if (previewRunning_) {
        previewRunning_ = false;
        camera_.StopPreview();
        previewCheck_ = 0;
        cameraDecode_->setEnabled(false);
        autoDecode_->setEnabled(false);
        pictureShown_ = false;
        pictureArea_->setPictureShown(false);
        autoDecodeCheck_ = 0;
        autoDecodeOn_ = false;
        WriteControls();
        return;
    }

    if (camera_.StartPreview(devices_->currentIndex(), previewArea_) != 0) {
        // The camera did not start (its message, if any, has been shown): the page stays in
        // the stopped state rather than claiming a preview that does not run.
        camera_.StopPreview();
        previewCheck_ = 0;
        WriteControls();
        return;
    }
    previewRunning_ = true;
    previewCheck_ = 1;
    cameraDecode_->setEnabled(true);
    autoDecode_->setEnabled(true);
}

void DecodePage::OnAutoDecodeClicked()
{
    ReadControls();
    if (!previewRunning_) {
        ShowMessage(this, QStringLiteral("请先开始预览"), MessageIcon::Error);
        return;
    }
    if (intervalText_.isEmpty() && autoDecodeCheck_) {
        ShowMessage(this, QStringLiteral("请输入自动拍照间隔"), MessageIcon::Error);
        autoDecodeCheck_ = 0;
        autoDecodeOn_ = false;
        interval_->setFocus();
        WriteControls();
        return;
    }
    if (autoDecodeCheck_) {
        autoDecodeOn_ = true;
        autoIntervalSeconds_ = intervalText_.toInt();
        cameraDecode_->setEnabled(false);
    } else {
        autoDecodeOn_ = false;
        cameraDecode_->setEnabled(true);
    }
    WriteControls();
}

void DecodePage::DisarmAutoDecode()
{
    ReadControls();
    if (!autoDecodeCheck_)
        return;
    autoDecodeCheck_ = 0;
    WriteControls();
    OnAutoDecodeClicked();
}

void DecodePage::OnDevicesChanged()
{
    if (!cameraStackReady_)
        return;
    // The chosen camera stays chosen while it is there.
    const QString chosen = devices_->currentText();
    devices_->clear();
    const int cameras = camera_.ListDevices(devices_);
    const int kept = devices_->findText(chosen);
    devices_->setCurrentIndex(kept >= 0 ? kept : 0);
    preview_->setEnabled(cameras > 0 || previewRunning_);
}

void DecodePage::OnOutputEncodingChanged()
{
    // Queued like the other notifications: the current results are shown again, if any.
    QCoreApplication::postEvent(this, new NotifyEvent(NOTIFY_RESULTS));
}
