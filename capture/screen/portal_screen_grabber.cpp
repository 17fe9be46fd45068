#include "capture/screen/portal_screen_grabber.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <cmath>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The call itself may take a little longer than the whole wait, so that a portal that never
// answers counts as timed out rather than as failed.
constexpr int CallTimeoutSlackMs = 1000;

// The portal's answer codes in the Response signal: 1 when the user cancelled, 2 when the
// request ended otherwise, which is how GNOME answers a "Deny" in its permission dialog and
// every later request while that choice is stored.
constexpr uint ResponseSuccess = 0;
constexpr uint ResponseCancelled = 1;
constexpr uint ResponseEnded = 2;

// The path the portal gives the request object for a handle token: known before the call, so
// the answer, which may come before the call returns, is not missed.
QString RequestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1); // without the leading ':'
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// Errors that mean no screenshot portal is there to ask.
bool MeansNoPortal(QDBusError::ErrorType type)
{
    switch (type) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::Disconnected:
        return true;
    default:
        return false;
    }
}

// One Screenshot request: the call, then the Response signal on the request's object.
class ScreenshotRequest : public QObject {
    Q_OBJECT

public:
    enum class State { Waiting, Answered, CallFailed, NoPortal, TimedOut };

    ScreenshotRequest(QDBusConnection bus, int timeoutMs) : bus_(std::move(bus))
    {
        timer_.setSingleShot(true);
        timer_.setInterval(timeoutMs);
        connect(&timer_, &QTimer::timeout, this, [this] { Finish(State::TimedOut); });
    }

    ~ScreenshotRequest() override
    {
        for (const QString& path : subscribed_)
            bus_.disconnect(PortalService, path, RequestInterface, QStringLiteral("Response"), this,
                            SLOT(OnResponse(uint, QVariantMap)));
    }

    State Run()
    {
        const QString token =
            QStringLiteral("qrtool%1")
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        Subscribe(RequestPath(bus_, token));

        QDBusMessage call = QDBusMessage::createMethodCall(
            PortalService, PortalPath, ScreenshotInterface, QStringLiteral("Screenshot"));
        const QVariantMap options{{QStringLiteral("handle_token"), token},
                                  {QStringLiteral("interactive"), false},
                                  {QStringLiteral("modal"), false}};
        call << QString() << options; // no parent window to name
        auto* watcher = new QDBusPendingCallWatcher(
            bus_.asyncCall(call, timer_.interval() + CallTimeoutSlackMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<QDBusObjectPath> reply = *w;
                    if (reply.isError()) {
                        Finish(MeansNoPortal(reply.error().type()) ? State::NoPortal
                                                                   : State::CallFailed);
                        return;
                    }
                    // Portals older than the handle token choose their own path.
                    const QString path = reply.value().path();
                    if (!subscribed_.contains(path))
                        Subscribe(path);
                    // The wait for the answer runs from here: a portal started for this call
                    // may take a while to come up on a busy machine, and that must not eat into
                    // the time the user has to answer a permission dialog.
                    if (state_ == State::Waiting)
                        timer_.start();
                });
        timer_.start();
        if (state_ == State::Waiting)
            loop_.exec(QEventLoop::ExcludeUserInputEvents);
        return state_;
    }

    uint response() const { return response_; }
    const QVariantMap& results() const { return results_; }

private slots:
    void OnResponse(uint response, const QVariantMap& results)
    {
        response_ = response;
        results_ = results;
        Finish(State::Answered);
    }

private:
    void Subscribe(const QString& path)
    {
        if (bus_.connect(PortalService, path, RequestInterface, QStringLiteral("Response"), this,
                         SLOT(OnResponse(uint, QVariantMap))))
            subscribed_ << path;
    }

    void Finish(State state)
    {
        if (state_ != State::Waiting)
            return;
        state_ = state;
        timer_.stop();
        loop_.quit();
    }

    QDBusConnection bus_;
    QTimer timer_;
    QEventLoop loop_;
    QStringList subscribed_;
    State state_ = State::Waiting;
    uint response_ = 0;
    QVariantMap results_;
};

// Reads the picture the portal wrote and removes the file, which is ours to dispose of.
QImage TakePicture(const QVariantMap& results)
{
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        return {};
    const QString path = uri.toLocalFile();
    QImage picture(path);
    QFile::remove(path);
    return picture;
}

} // namespace

QImage PrimaryScreenPart(const QImage& desktop)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (desktop.isNull() || !screen)
        return desktop;
    const QRect all = screen->virtualGeometry();
    const QRect primary = screen->geometry();
    const qreal scale = qreal(desktop.width()) / all.width();
    const auto edge = [scale](int v) { return int(std::lround(v * scale)); };
    const QRect part =
        QRect(QPoint(edge(primary.left() - all.left()), edge(primary.top() - all.top())),
              QPoint(edge(primary.right() + 1 - all.left()) - 1,
                     edge(primary.bottom() + 1 - all.top()) - 1)) &
        desktop.rect();
    QImage picture = part == desktop.rect() ? desktop : desktop.copy(part);
    picture.setDevicePixelRatio(scale);
    return picture;
}

QImage PortalScreenGrabber::GrabPrimaryScreen()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        outcome_ = Outcome::NoPortal;
        return {};
    }
    ScreenshotRequest request(bus, timeoutMs_);
    switch (request.Run()) {
    case ScreenshotRequest::State::Answered:
        break;
    case ScreenshotRequest::State::NoPortal:
        outcome_ = Outcome::NoPortal;
        return {};
    case ScreenshotRequest::State::TimedOut:
        outcome_ = Outcome::TimedOut;
        return {};
    case ScreenshotRequest::State::Waiting:
    case ScreenshotRequest::State::CallFailed:
        outcome_ = Outcome::Failed;
        return {};
    }
    if (request.response() == ResponseCancelled || request.response() == ResponseEnded) {
        outcome_ = Outcome::Refused;
        return {};
    }
    QImage picture =
        request.response() == ResponseSuccess ? TakePicture(request.results()) : QImage();
    if (picture.isNull()) {
        outcome_ = Outcome::Failed;
        return {};
    }
    outcome_ = Outcome::Taken;
    // The same pixel layout as a grab through the window system gives.
    return PrimaryScreenPart(picture.convertToFormat(QImage::Format_RGB32));
}

bool OnGnome()
{
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

QString PortalScreenGrabber::FailureText() const
{
    const QString checkService = QStringLiteral(
        "请确认截图服务（xdg-desktop-portal 及与桌面相配的后端）运行正常，然后再试。");
    switch (outcome_) {
    case Outcome::Taken:
        break;
    case Outcome::Refused:
        if (OnGnome())
            return QStringLiteral("无法截取屏幕：桌面拒绝了截图请求。\r\n"
                                  "在 GNOME 询问是否允许截屏的对话框中选了“拒绝”后，GNOME 会记住"
                                  "这一选择，此后的截图请求都被拒绝，设置中也无处更改。\r\n"
                                  "要让 GNOME 再次询问，请在终端中运行下面的命令，然后再试，"
                                  "并在对话框中选择“允许”：\r\n\r\n") +
                   QLatin1String(GnomeResetCommand);
        // Elsewhere a portal whose back end fails may answer the same way.
        return QStringLiteral("无法截取屏幕：桌面拒绝了截图请求。\r\n"
                              "请在桌面的隐私或权限设置中允许本程序截取屏幕，然后再试。"
                              "若并没有拒绝，") +
               checkService;
    case Outcome::Failed:
        return QStringLiteral("无法截取屏幕：桌面的截图服务没有给出屏幕图像。\r\n") + checkService;
    case Outcome::NoPortal:
        return QStringLiteral(
            "无法截取屏幕：没有找到桌面的截图服务。\r\n"
            "在 Wayland 桌面上截图解码需要 xdg-desktop-portal 及与桌面相配的后端："
            "GNOME 用 xdg-desktop-portal-gnome，KDE 用 xdg-desktop-portal-kde，"
            "sway 等用 xdg-desktop-portal-wlr。请安装后重新登录，然后再试。");
    case Outcome::TimedOut:
        return QStringLiteral(
                   "无法截取屏幕：桌面的截图服务在 %1 秒内没有给出屏幕图像。\r\n"
                   "桌面可能正显示着询问是否允许截屏的权限对话框（也许在别的窗口后面），"
                   "等待的时间过长，这次请求已经作废。请先关闭该对话框，再点击“截图解码”，"
                   "并在再次出现的对话框中选择“允许”。\r\n"
                   "若没有这样的对话框，")
                   .arg(timeoutMs_ / 1000.0) +
               checkService;
    }
    return {};
}

#include "portal_screen_grabber.moc"
