#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QTimer;

// Keeps the program to one running copy per user. The first copy holds a lock file and listens
// on a local socket, both in the user's private runtime folder, where no other user can take the
// name first, connect or squat; a later copy finds the lock held, asks the running copy to show
// its window, and exits. Both ends check that the other side runs as the same user.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { First, Second };

    // Open connections served at once; more are closed at once, and a silent one is dropped.
    static constexpr int kMaxConnections = 8;
    static constexpr int kIdleTimeoutMs = 1000;

    explicit SingleInstance(QString name = DefaultName(), QString folder = RuntimeFolder(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // "Vestrel-<uid>": one rendezvous per user.
    static QString DefaultName();

    // Where the lock and the socket live: $XDG_RUNTIME_DIR when it is a private folder of this
    // user, otherwise a folder of our own under /tmp, made 0700 and checked to be this user's.
    // Empty when neither is safe.
    static QString RuntimeFolder();

    // A real folder (not a link) owned by this user that nobody else may enter.
    static bool IsPrivateFolder(const QString& folder);

    // Whether the process at the other end of a connected local socket runs as this user.
    static bool PeerIsSameUser(int socketDescriptor);

    static QString SocketPath(const QString& name, const QString& folder);

    // Claims the name. Second when another live copy holds it; First otherwise, including when
    // no private folder, lock or server can be had at all (the program then runs unguarded).
    Role Acquire();

    // Called on the window thread when another copy asks the running one to show itself.
    void SetShowHandler(std::function<void()> handler) { showHandler_ = std::move(handler); }

    // Called on the window thread with the pictures another copy was started with (absolute
    // names), after that copy has had its answer.
    void SetOpenHandler(std::function<void(const QStringList&)> handler)
    {
        openHandler_ = std::move(handler);
    }

    // The request that hands pictures to the running copy, one line; and the pictures of such a
    // request (none for any other line).
    static QByteArray OpenRequest(const QStringList& files);
    static QStringList FilesOfOpenRequest(const QByteArray& request);

    // Connections being served now.
    int OpenConnections() const { return openConnections_; }

    // From a second copy: sends the show request (or, with files, the open request) and waits
    // briefly for the running copy's answer. True when it was answered by a copy of the same
    // user. Never shows anything itself.
    static bool RequestShow(const QString& name, int timeoutMs,
                            const QString& folder = RuntimeFolder(), const QStringList& files = {});

private:
    void OnNewConnection();
    bool Listen();
    // Listens again when the server stopped (out of descriptors) or its socket file was removed
    // or replaced.
    void KeepListening();

    QString name_;
    QString folder_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    QTimer* watchdog_ = nullptr;
    unsigned long long socketInode_ = 0;
    int openConnections_ = 0;
    std::function<void()> showHandler_;
    std::function<void(const QStringList&)> openHandler_;
};
