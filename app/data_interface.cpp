/*
 * Carries decoded data out of the program as UDP datagrams over one connected IPv4 socket.
 * Start-up opens and binds the socket, hands it to the process-wide sender, then configures it;
 * Configure connects it to the destination and swaps in the new state under the lock. Send checks
 * that state and the table of recent payloads, sends while holding the same lock, and posts its
 * outcome to the sender's own thread, where a generation number discards outcomes from before the
 * latest Configure.
 */
#include "data_interface.h"

#include "pages/interface/interface_settings.h"

#include <QMetaObject>
#include <QTime>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int dataSocket = -1;

// Entries older than the interval are dropped once the table holds this many.
constexpr std::size_t kRepeatTablePrune = 64;

QString Now()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Picks the wording of the status text only; whether a datagram is sent or retried doesn't depend
// on it.
bool Unreachable(int error)
{
    return error == ENETUNREACH || error == EHOSTUNREACH || error == ENETDOWN ||
           error == EHOSTDOWN || error == ECONNREFUSED;
}

} // namespace

int InitDataInterface()
{
    // Any result but 1 overwrites whatever the load left behind, so Configure below works from a
    // full set of defaults.
    if (LoadSettings() != 1)
        CurrentSettings() = DefaultSettings();

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd >= 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = 0;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0)
            dataSocket = fd;
        else
            ::close(fd);
    }
    // SetSocket must come before Configure: it switches the sender off, and Configure connects the
    // socket stored here. Both run even when no socket was bound, so that the status line can say
    // so.
    TheDataSender().SetSocket(dataSocket);
    TheDataSender().Configure(CurrentSettings(), LoadInterfaceEnabled());
    return dataSocket >= 0 ? 1 : -1;
}

DataSender& TheDataSender()
{
    // dataSocket is read only when the first call constructs the sender; a later change reaches it
    // through SetSocket.
    static DataSender sender(dataSocket);
    return sender;
}

DataSender::DataSender(int socket, QObject* parent) : QObject(parent), socket_(socket)
{
    status_ = QStringLiteral("接口未启用");
}

int DataSender::socket()
{
    std::lock_guard lock(lock_);
    return socket_;
}

void DataSender::SetSocket(int socket)
{
    std::lock_guard lock(lock_);
    socket_ = socket;
    on_ = false; // until configured for the new socket
}

void DataSender::Configure(const InterfaceSettings& settings, bool enabled)
{
    // The outcome is worked out in locals without holding lock_, because socket() takes that
    // non-recursive mutex itself.
    const QByteArray address = AddressText(settings);
    const QString destination =
        QStringLiteral("%1:%2").arg(QString::fromLatin1(address)).arg(settings.port);
    QString status;
    bool on = false;
    if (!enabled) {
        status = QStringLiteral("接口未启用");
    } else if (settings.port < 1 || settings.port > 65535) {
        status = QStringLiteral("端口 %1 不在 1–65535 之内，不发送").arg(settings.port);
    } else if (socket() < 0) {
        status = QStringLiteral("无法发送：没有可用的 UDP 套接字");
    } else {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        // The range check above keeps this cast exact; 65536 would otherwise wrap to 0.
        peer.sin_port = htons(std::uint16_t(settings.port));
        if (::inet_pton(AF_INET, address.constData(), &peer.sin_addr) != 1) {
            status = QStringLiteral("地址 %1 无效，不发送").arg(QString::fromLatin1(address));
        } else if (::connect(socket(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) !=
                   0) {
            // Connecting only fixes the peer; it fails for a destination that cannot be reached
            // from here (no route, a broadcast address).
            const int error = errno;
            status = (Unreachable(error) ? QStringLiteral("地址不可达：%1（%2）")
                                         : QStringLiteral("无法发送到 %1：%2"))
                         .arg(destination, Reason(error));
        } else {
            on = true;
            status = QStringLiteral("接口已启用，解码信息发送到 %1").arg(destination);
        }
    }
    {
        std::lock_guard lock(lock_);
        on_ = on;
        destination_ = destination;
        interval_ = std::chrono::seconds(std::max(0, int(settings.repeatInterval)));
        // Forgetting earlier payloads lets the same bytes go out at once under the new settings.
        lastSent_.clear();
        ++generation_; // reports of sends made before now are stale
    }
    status_ = status;
    emit statusChanged(status);
}

// The caller must hold lock_. With an interval of 5 s and bytes sent at 10 s, a call at 14 s is
// refused and one at 15 s passes. Pruning removes expired entries only, so the table can outgrow
// the threshold.
bool DataSender::repeatedTooSoon(const std::string& bytes,
                                 std::chrono::steady_clock::time_point now)
{
    if (interval_.count() <= 0)
        return false;
    if (lastSent_.size() >= kRepeatTablePrune)
        std::erase_if(lastSent_,
                      [&](const auto& entry) { return now - entry.second >= interval_; });
    const auto found = lastSent_.find(bytes);
    return found != lastSent_.end() && now - found->second < interval_;
}

bool DataSender::Send(const char* data, int length)
{
    // Held from the repeat check to the table update, so two threads with equal bytes can't both
    // pass.
    std::unique_lock lock(lock_);
    if (!on_ || length < 0)
        return false;
    const std::string bytes(data, std::size_t(length));
    const auto now = std::chrono::steady_clock::now();
    if (repeatedTooSoon(bytes, now))
        return false;

    // A refusal reported now belongs to an earlier datagram (the receiver's port was closed
    // then); this one is tried once more.
    bool earlierRefused = false;
    ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == ECONNREFUSED) {
        earlierRefused = true;
        sent = ::send(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    const int error = errno;
    const QString destination = destination_;
    const std::uint64_t generation = generation_;
    // Zero counts as success, since an empty datagram returns 0. Failed sends aren't recorded and
    // may be tried again immediately.
    if (sent >= 0 && interval_.count() > 0)
        lastSent_[bytes] = now;
    lock.unlock();

    if (sent < 0) {
        report((Unreachable(error) ? QStringLiteral("%1 地址不可达：%2（%3）")
                                   : QStringLiteral("%1 发送到 %2 失败：%3"))
                   .arg(Now(), destination, Reason(error)),
               generation);
        return false;
    }
    QString text = QStringLiteral("%1 已发送 %2 字节到 %3").arg(Now()).arg(sent).arg(destination);
    if (earlierRefused)
        text += QStringLiteral("（此前一个数据报被拒收：接收方端口未打开）");
    report(text, generation);
    return true;
}

void DataSender::report(const QString& text, std::uint64_t generation)
{
    // The generation is compared on delivery: a report from generation 3 is dropped once Configure
    // has made it 4. The lock is released before the signal, so a slot may call back into the
    // sender.
    QMetaObject::invokeMethod(
        this,
        [this, text, generation] {
            {
                std::lock_guard lock(lock_);
                if (generation != generation_)
                    return; // the interface was set up anew since
            }
            status_ = text;
            emit statusChanged(text);
        },
        Qt::QueuedConnection);
}
