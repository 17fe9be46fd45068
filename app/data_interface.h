#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include <netinet/in.h>

struct InterfaceSettings;

// Loads the data-interface settings (or takes their defaults), opens the interface's IPv4 UDP
// socket, bound to any local address and a port the system picks, and sets the sender up as
// the settings and the remembered "启用接口" say. 1 when the socket is bound, -1 otherwise.
int InitDataInterface();

// Sends each decoded record as one UDP datagram, its bytes as the reader returned them, to the
// configured address and port while the interface is on. Bytes sent within the repeat interval
// are not sent again. Sending never blocks and never asks the user anything: what happened is
// said on the status line (statusChanged), the last datagram or the last error. The socket is
// connected to the destination, so only the destination is ever sent to, and the socket is
// never read.
class DataSender : public QObject {
    Q_OBJECT

public:
    // socket: an IPv4 UDP socket, or -1 (then every send fails with a status line).
    explicit DataSender(int socket, QObject* parent = nullptr);

    // Window thread: the socket to send on from now (start-up opens it after the sender may
    // already exist).
    void SetSocket(int socket);

    // Window thread. The destination and repeat interval (seconds) as stored, and whether the
    // interface is on. A port outside 1 to 65535 or an address that cannot be sent to keeps
    // it off, said on the status line.
    void Configure(const InterfaceSettings& settings, bool enabled);

    // Any thread: sends the bytes when the interface is on and they were not sent within the
    // repeat interval (0 or less: every time). Returns true when a datagram went out.
    bool Send(const char* data, int length);

    // Window thread: the status line's text.
    QString status() const { return status_; }

signals:
    void statusChanged(const QString& text);

private:
    // Any thread; the text reaches the status line on the window thread unless Configure ran
    // again since the send it tells of.
    void report(const QString& text, std::uint64_t generation);
    int socket();
    bool repeatedTooSoon(const std::string& bytes, std::chrono::steady_clock::time_point now);

    std::mutex lock_; // guards what follows, used by any thread
    int socket_;
    bool on_ = false;
    QString destination_; // "address:port"
    std::chrono::seconds interval_{0};
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> lastSent_;
    std::uint64_t generation_ = 0; // counts Configure calls

    QString status_; // window thread
};

// The process-wide sender over the interface's socket, made on first use. Window thread for the
// first use. InitDataInterface gives it the socket and sets it up.
DataSender& TheDataSender();
