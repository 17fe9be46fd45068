#pragma once

#include "capture/camera/camera_capture.h"
#include "pages/decode/decode_page_ids.h"
#include "pages/display/display_image.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class FrameSource;
class PictureArea;
class PictureInput;
class ResultActions;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The decode page (tab "二维码分析"): camera preview, camera frames decoded by hand or at an
// interval, the screen-region decode, the choice of how decoded bytes become text, and the
// results. It receives the decode notifications (NotifyEvent) once registered as their target.
// Its controls' ids are those of DecodePageIds.
class DecodePage : public QWidget, public DecodePageIds {
    Q_OBJECT

public:
    // With the real camera and the real sound.
    explicit DecodePage(QWidget* parent = nullptr);
    // With the given camera source (tests pass a TestFrameSource) and what to play when a decode
    // has found something (PlayNotifySound when empty; tests count the plays instead).
    explicit DecodePage(std::unique_ptr<FrameSource> cameraSource,
                        std::function<void()> playSound = {}, QWidget* parent = nullptr);
    ~DecodePage() override;

    // What the result box shows before the first decode.
    static QString HelpText();

    // Handlers, public so that the screenshot flow and tests can run them.
    void OnTimer();             // the one-second tick
    void OnCameraDecode();      // "视频解码"
    void OnPreviewClicked();    // "启动预览"
    void OnAutoDecodeClicked(); // "自动解码"
    void OnScreenshotDecode();  // "截图解码"
    void OnOutputEncodingChanged();
    void OnDevicesChanged(); // a camera was plugged in or removed

    // The camera stack has answered and the cameras found so far are listed.
    bool camerasListed() const { return cameraStackReady_; }

    // Unticks "自动解码" and runs its handler, which ends timed grabs.
    void DisarmAutoDecode();

    // Shows picture in the picture area and keeps it shown: the camera's frame, the captured
    // screen region, or a picture opened, dropped or pasted. A picture much larger than the area
    // is kept as a smaller copy, enough to stay sharp and quick to repaint.
    void ShowPicture(const QImage& picture);

    CCameraCapture& camera() { return camera_; }
    PictureArea* pictureArea() const { return pictureArea_; }
    PictureInput* pictureInput() const { return pictureInput_; }
    ResultActions* resultActions() const { return resultActions_; }
    QTimer* tickTimer() const { return tickTimer_; }

    // The page's state, as the handlers leave it.
    bool previewRunning() const { return previewRunning_; }
    bool autoDecodeOn() const { return autoDecodeOn_; }
    int autoIntervalSeconds() const { return autoIntervalSeconds_; }
    int timerTicks() const { return timerTicks_; }
    // Whether the picture area shows shownPicture() (and redraws it).
    bool pictureShown() const { return pictureShown_; }
    const CDisplayImage& shownPicture() const { return shownPicture_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void initialise();
    void onCameraStackReady();
    void sayNoCamera();
    void handleNotify(int code);
    void showResults();
    void showGrabbedFrame();
    void setResultText(const QString& text);

    // Control states copied into the members (ReadControls) and back (WriteControls).
    void ReadControls();
    void WriteControls();

    bool previewRunning_ = false;
    bool autoDecodeOn_ = false;
    int autoIntervalSeconds_ = 0;
    int timerTicks_ = 0;
    int lastGrabTick_ = 0;
    bool pictureShown_ = false;
    CDisplayImage shownPicture_;

    int autoDecodeCheck_ = 0;
    int previewCheck_ = 0;
    QString intervalText_ = QStringLiteral("1");
    bool frameFileWarned_ = false; // told that ph.bmp cannot be written; again once it was

    CCameraCapture camera_;
    std::function<void()> playSound_;

    QPlainTextEdit* result_ = nullptr;
    PictureArea* pictureArea_ = nullptr;
    QFrame* previewArea_ = nullptr;
    QComboBox* devices_ = nullptr;
    QComboBox* outputEncoding_ = nullptr;
    QCheckBox* autoDecode_ = nullptr;
    QCheckBox* preview_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QPushButton* cameraDecode_ = nullptr;
    QPushButton* screenshotDecode_ = nullptr;
    QTimer* tickTimer_ = nullptr;
    QTimer* noCameraTimer_ = nullptr; // the wait for a camera after the first listing
    bool cameraStackReady_ = false;
    bool noCameraSaid_ = false;
    PictureInput* pictureInput_ = nullptr;   // files, drops and pastes
    ResultActions* resultActions_ = nullptr; // copy, open, Wi-Fi beside the result box
};
