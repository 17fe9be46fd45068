#include "single_instance.h"

#include "platform/atomic_file.h"
#include "platform/notify.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <string>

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
    // Without a runtime folder, one under the user's own home: a shared folder like /tmp would
    // let another user take the name first and switch the guard off.
    const QString home = QDir::homePath();
    struct stat info {};
    if (!home.startsWith(QLatin1Char('/')) || !StatNoFollow(home, info) || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return {};
    const QString cache = home + QStringLiteral("/.cache");
    const QString own = cache + QStringLiteral("/qrtool");
    ::mkdir(QFile::encodeName(cache).constData(), 0700);
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    // Ours but left open (an older copy, a restored backup): closed again.
    if (StatNoFollow(own, info) && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
        ::chmod(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

qint64 SingleInstance::RunningCopyPid(const QString& name, const QString& folder)
{
    if (!IsPrivateFolder(folder))
        return 0;
    std::string bytes;
    if (ReadWorkingFile(QFile::encodeName(SocketPath(name, folder) + ".lock").toStdString(), 32,
                        bytes) != 0)
        return 0;
    return QByteArray::fromStdString(bytes).trimmed().toLongLong();
}

QString SingleInstance::NotAnsweringText(qint64 pid)
{
    const QString how =
        pid > 0 ? QStringLiteral("请关闭它；若窗口已无响应，可在终端中执行 kill %1 结束它（进程号 "
                                 "%1），然后重新启动。")
                      .arg(pid)
                : QStringLiteral("请关闭它；若窗口已无响应，可在系统监视器中结束 qrtool "
                                 "进程，然后重新启动。");
    return QStringLiteral("二维码工具已在运行，但没有响应。\n%1").arg(how);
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
    // Our process id, for the message a later copy shows when this one does not answer; only
    // that message is poorer without it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    const bool pidWritten =
        ::ftruncate(lockFd_, 0) == 0 &&
        ::pwrite(lockFd_, pid.constData(), std::size_t(pid.size()), 0) == pid.size();
    Q_UNUSED(pidWritten);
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

void SingleInstance::Drop(QLocalSocket* socket)
{
    waiting_.removeOne(socket);
    socket->abort();
    socket->deleteLater();
}

bool SingleInstance::Serve(QLocalSocket* socket)
{
    if (!socket->canReadLine())
        return false;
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
    return true;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!PeerIsSameUser(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A later copy writes its request as soon as it is connected: served at once, it takes
        // no place among the waiting connections.
        socket->waitForReadyRead(0);
        if (Serve(socket))
            continue;
        // Full: the connection that has waited longest without a word makes room, so silent
        // connections can never keep a real request out.
        if (waiting_.size() >= kMaxConnections)
            Drop(waiting_.front());
        waiting_.push_back(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { waiting_.removeOne(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (Serve(socket))
                waiting_.removeOne(socket);
        });
        // A peer that connects and never speaks is dropped.
        QTimer::singleShot(kIdleTimeoutMs, socket, [this, socket] { Drop(socket); });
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
    // A connection dropped to make room is tried again until the time is up.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const int answer = AskToShow(SocketPath(name, folder), deadline, files);
        if (answer >= 0)
            return answer == 1;
        QThread::msleep(20);
    }
    return false;
}

int SingleInstance::AskToShow(const QString& path, const QDeadlineTimer& deadline,
                              const QStringList& files)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return socket.error() == QLocalSocket::SocketTimeoutError ? 0 : -1;
    if (!PeerIsSameUser(int(socket.socketDescriptor())))
        return 0;
    socket.write(files.isEmpty() ? kShowRequest : OpenRequest(files));
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return deadline.hasExpired() ? 0 : -1;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired())
            return 0;
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return deadline.hasExpired() ? 0 : -1;
    }
    return socket.readLine() == kAnswer ? 1 : 0;
}
