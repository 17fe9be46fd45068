#include "single_instance.h"

#include "platform/notify.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace {

const QByteArray kShowRequest = QByteArray::number(NOTIFY_SHOW) + '\n';
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
constexpr int kRequestReadTimeoutMs = 1000;

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name))
{
}

QString SingleInstance::DefaultName()
{
    return QStringLiteral("Vestrel-%1").arg(getuid());
}

SingleInstance::Role SingleInstance::Acquire()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (server_->listen(name_)) {
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
        return Role::First;
    }
    const bool taken = server_->serverError() == QAbstractSocket::AddressInUseError;
    delete server_;
    server_ = nullptr;
    return taken ? Role::Second : Role::First;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            // Only the show request exists; anything else is answered and ignored.
            if (request == kShowRequest && showHandler_)
                showHandler_();
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
        });
        // A peer that connects and never speaks is dropped.
        QTimer::singleShot(kRequestReadTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

bool SingleInstance::RequestShow(const QString& name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.readLine() == kAnswer;
}
