// A stand-in for the desktop's screenshot portal, for tests on a private session bus. It owns
// org.freedesktop.portal.Desktop, answers Screenshot as the real portal does (the request's
// path from the caller's name and handle token, the Response signal sent to the caller alone)
// and prints "ready" once it is on the bus. Its modes are the answers real portals were seen
// to give:
//
//   fake_screenshot_portal taken PICTURE OUTDIR   answers 0 with a copy of PICTURE in OUTDIR
//   fake_screenshot_portal refused                answers 1, as when the user cancelled
//   fake_screenshot_portal denied                 answers 2 at once, every time, as GNOME's
//                                                 portal does after "Deny" in its permission
//                                                 dialog and whenever that choice is stored
//   fake_screenshot_portal broken                 fails the call with an error, as the portal
//                                                 does when its back end cannot be reached
//   fake_screenshot_portal gone                   answers 0 naming a file that does not exist
//   fake_screenshot_portal silent                 never answers, as GNOME's portal does when
//                                                 its permission dialog is left unanswered: it
//                                                 gives up after 25 s without a Response
//
// A call without handle_token or with interactive other than false is answered 2.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QVariantMap>

#include <cstdio>

class FakeScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    explicit FakeScreenshotPortal(QStringList args) : args_(std::move(args)) {}

public slots:
    QDBusObjectPath Screenshot(const QString& parentWindow, const QVariantMap& options)
    {
        Q_UNUSED(parentWindow);
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

        const QVariant interactive = options.value(QStringLiteral("interactive"));
        const bool wellFormed =
            !token.isEmpty() && interactive.typeId() == QMetaType::Bool && !interactive.toBool();
        const QString mode = args_.value(0);
        uint response = 2;
        QVariantMap results;
        if (!wellFormed) {
            response = 2;
        } else if (mode == QLatin1String("taken")) {
            const QString copy = QDir(args_.value(2)).filePath(QStringLiteral("screenshot.png"));
            QFile::remove(copy);
            if (QFile::copy(args_.value(1), copy)) {
                response = 0;
                results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(copy).toString());
            }
        } else if (mode == QLatin1String("refused")) {
            response = 1;
        } else if (mode == QLatin1String("denied")) {
            response = 2;
        } else if (mode == QLatin1String("broken")) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("the screenshot back end failed"));
            return {};
        } else if (mode == QLatin1String("gone")) {
            response = 0;
            results.insert(QStringLiteral("uri"),
                           QStringLiteral("file:///nonexistent/fake-portal/screenshot.png"));
        } else if (mode == QLatin1String("silent")) {
            return QDBusObjectPath(path);
        }
        // Sent before the call's reply, as a quick portal may: a caller that subscribes only
        // after the reply misses it.
        QDBusMessage signal = QDBusMessage::createTargetedSignal(
            message().service(), path, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        signal << response << results;
        connection().send(signal);
        return QDBusObjectPath(path);
    }

private:
    QStringList args_;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FakeScreenshotPortal portal(app.arguments().mid(1));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake portal: cannot take the portal's name on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_screenshot_portal.moc"
