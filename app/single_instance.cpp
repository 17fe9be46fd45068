#include "single_instance.h"

#include "platform/notify.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kShowRequest = QByteArray::number(NOTIFY_SHOW) + '\n';
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// "open" and the pictures' names as a JSON array, which keeps any name on one line.
const QByteArray kOpenRequestStart = QByteArrayLiteral("open ");
constexpr int kWatchdogMs = 1000;

bool StatNoFollow(const QString& path, struct stat& info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

SingleInstance::SingleInstance(QString name, QString folder, QObject* parent)
    : QObject(parent), name_(std::move(name)), folder_(std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close(); // removes the socket file
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::DefaultName()
{
    return QStringLiteral("Vestrel-%1").arg(getuid());
}

bool SingleInstance::IsPrivateFolder(const QString& folder)
{
    struct stat info {};
    return !folder.isEmpty() && folder.startsWith(QLatin1Char('/')) && StatNoFollow(folder, info) &&
           S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString SingleInstance::RuntimeFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (IsPrivateFolder(runtime))
        return runtime;
    // Made here if missing; a folder someone else made first, or made open, is not used.
    const QString own = QStringLiteral("/tmp/qrtool-runtime-%1").arg(getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

bool SingleInstance::PeerIsSameUser(int socketDescriptor)
{
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return socketDescriptor >= 0 &&
           ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == ::getuid();
}

QString SingleInstance::SocketPath(const QString& name, const QString& folder)
{
    return folder + QLatin1Char('/') + name;
}

SingleInstance::Role SingleInstance::Acquire()
{
    if (!IsPrivateFolder(folder_))
        return Role::First;
    // The lock decides who is first; the kernel lets go of it when a copy dies, so a socket
    // file left behind by a crash is simply replaced.
    const QByteArray lockPath = QFile::encodeName(SocketPath(name_, folder_) + ".lock");
    lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0)
        return Role::First;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lockFd_);
        lockFd_ = -1;
        return held ? Role::Second : Role::First;
    }
    server_ = new QLocalServer(this);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    Listen();
    watchdog_ = new QTimer(this);
    connect(watchdog_, &QTimer::timeout, this, &SingleInstance::KeepListening);
    watchdog_->start(kWatchdogMs);
    return Role::First;
}

bool SingleInstance::Listen()
{
    const QString path = SocketPath(name_, folder_);
    server_->close();
    QLocalServer::removeServer(path);
    if (!server_->listen(path))
        return false;
    struct stat info {};
    socketInode_ = StatNoFollow(path, info) ? info.st_ino : 0;
    return true;
}

void SingleInstance::KeepListening()
{
    struct stat info {};
    const bool fileIsOurs = StatNoFollow(SocketPath(name_, folder_), info) &&
                            S_ISSOCK(info.st_mode) && info.st_ino == socketInode_;
    if (!server_->isListening() || !fileIsOurs)
        Listen();
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (openConnections_ >= kMaxConnections ||
            !PeerIsSameUser(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++openConnections_;
        connect(socket, &QObject::destroyed, this, [this] { --openConnections_; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            // The show and open requests exist; anything else is answered and ignored.
            const QStringList files = FilesOfOpenRequest(request);
            if ((request == kShowRequest || !files.isEmpty()) && showHandler_)
                showHandler_();
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
            if (!files.isEmpty() && openHandler_)
                openHandler_(files);
        });
        // A peer that connects and never speaks is dropped.
        QTimer::singleShot(kIdleTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
    // Accepting can fail for want of descriptors, which stops the server; start it again.
    if (!server_->isListening())
        QTimer::singleShot(0, this, &SingleInstance::KeepListening);
}

QByteArray SingleInstance::OpenRequest(const QStringList& files)
{
    return kOpenRequestStart +
           QJsonDocument(QJsonArray::fromStringList(files)).toJson(QJsonDocument::Compact) + '\n';
}

QStringList SingleInstance::FilesOfOpenRequest(const QByteArray& request)
{
    if (!request.startsWith(kOpenRequestStart) || !request.endsWith('\n'))
        return {};
    const QJsonDocument names =
        QJsonDocument::fromJson(request.mid(kOpenRequestStart.size()).chopped(1));
    QStringList files;
    for (const QJsonValue& name : names.array())
        if (name.isString() && !name.toString().isEmpty())
            files.append(name.toString());
    return files;
}

bool SingleInstance::RequestShow(const QString& name, int timeoutMs, const QString& folder,
                                 const QStringList& files)
{
    if (!IsPrivateFolder(folder))
        return false;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(SocketPath(name, folder));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    if (!PeerIsSameUser(int(socket.socketDescriptor())))
        return false;
    socket.write(files.isEmpty() ? kShowRequest : OpenRequest(files));
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.readLine() == kAnswer;
}
