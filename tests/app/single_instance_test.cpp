/*
 * Checks how copies of the program find each other through a local socket in a private folder: who
 * gets the name, how a show request is answered, and what happens with stale sockets, floods,
 * frozen copies and other users. Before each test, init makes a new folder and a random name, and
 * both go into the SingleInstance calls. The first copy serves requests from this thread's event
 * loop, so a blocking request has to come from another thread, as requestShowServed arranges.
 * Tests that need a second local user are skipped unless they run as root.
 */
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The useradd command in ProbeUser spells this name out again, so the two must be changed
// together.
const char kProbeUser[] = "qrtool-probe";

// Another local user for the tests, made when missing; nullptr where we may not (not root).
const passwd* ProbeUser()
{
    if (::geteuid() != 0)
        return nullptr;
    if (!::getpwnam(kProbeUser))
        std::system("useradd -M -N -s /usr/sbin/nologin qrtool-probe >/dev/null 2>&1");
    // Looked up again after useradd, whose own result is not used: if the user could not be made,
    // this gives nullptr and the caller skips.
    return ::getpwnam(kProbeUser);
}

sockaddr_un AddressOf(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // At most the array size less one is copied into a zeroed struct, so the path always ends in a
    // zero. A longer path is cut short.
    std::memcpy(address.sun_path, bytes.constData(),
                std::min<std::size_t>(std::size_t(bytes.size()), sizeof address.sun_path - 1));
    return address;
}

// A connected socket, or -1. A flood uses non-blocking ones, which give up when the server's
// queue is full instead of waiting.
int ConnectTo(const QString& path, bool blocking = true)
{
    const int fd =
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    const sockaddr_un address = AddressOf(path);
    // On failure the descriptor is closed here; on success it belongs to the caller.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Runs step as the probe user in a child process; its exit status.
template <typename Step> int AsProbeUser(const passwd& user, Step step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it. Status 99 means the switch failed and 98 that the child did not exit
        // normally, so neither looks like a step's 0 or 1. The child leaves through _exit so that
        // it does not run the parent's exit handlers.
        if (::setgid(user.pw_gid) != 0 || ::setuid(user.pw_uid) != 0)
            ::_exit(99);
        ::_exit(step());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Replacing the pointer also deletes the folder of the test before, with any socket left
        // in it.
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        QVERIFY(SingleInstance::IsPrivateFolder(folder_->path())); // QTemporaryDir makes 0700
        name_ = "qrtool-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void firstClaimsTheNameAndSecondFindsItTaken();
    void secondRequestIsHandledAndAnswered();
    void requestWithoutRunningCopyFailsQuietly();
    void nameIsFreeAgainOnceTheFirstCopyIsGone();
    void socketLeftByACrashIsReplaced();
    void otherRequestsAreAnsweredButIgnored();
    void onlyAPrivateFolderOfThisUserIsUsed();
    void anotherUserCannotReachOrPassAsUs();
    void aFloodIsCappedAndTheServerStaysUp();
    void aRemovedSocketIsListenedOnAgain();
    void anotherUsersFolderInTmpCannotSwitchTheGuardOff_data();
    void anotherUsersFolderInTmpCannotSwitchTheGuardOff();
    void silentConnectionsKeptUpCannotKeepARequestOut();
    void aCopyThatDoesNotAnswerIsNamedWithItsProcess();

private:
    // Runs RequestShow on another thread while this thread serves the request.
    bool requestShowServed(int timeoutMs);
    // The path the raw sockets below use to reach the server; it is valid once init has set the
    // folder and the name.
    QString socketPath() const { return SingleInstance::SocketPath(name_, folder_->path()); }

    std::unique_ptr<QTemporaryDir> folder_;
    QString name_;
};

bool SingleInstanceTest::requestShowServed(int timeoutMs)
{
    // -1 means the request is still under way, 0 that it failed and 1 that it was answered. It is
    // atomic because the other thread writes it while this one polls.
    std::atomic<int> result{-1};
    const QString folder = folder_->path();
    std::thread second(
        [&] { result = SingleInstance::RequestShow(name_, timeoutMs, folder) ? 1 : 0; });
    // The loop runs up to two seconds longer than the request's own limit, so a request that times
    // out can still report its result. The join then waits for the thread in any case.
    QDeadlineTimer deadline(timeoutMs + 2000);
    while (result == -1 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    return result == 1;
}

void SingleInstanceTest::firstClaimsTheNameAndSecondFindsItTaken()
{
    SingleInstance first(name_, folder_->path());
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    // Both objects live in this process, so the claim has to hold between objects and not just
    // between processes.
    SingleInstance second(name_, folder_->path());
    QCOMPARE(second.Acquire(), SingleInstance::Role::Second);
}

void SingleInstanceTest::secondRequestIsHandledAndAnswered()
{
    SingleInstance first(name_, folder_->path());
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    int shown = 0;
    first.SetShowHandler([&] { ++shown; });

    QVERIFY(requestShowServed(3000));
    QCOMPARE(shown, 1);
}

void SingleInstanceTest::requestWithoutRunningCopyFailsQuietly()
{
    QVERIFY(!SingleInstance::RequestShow(name_, 500, folder_->path()));
}

void SingleInstanceTest::nameIsFreeAgainOnceTheFirstCopyIsGone()
{
    {
        // The inner block ends the first copy's life before the next one asks for the name.
        SingleInstance first(name_, folder_->path());
        QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    }
    SingleInstance next(name_, folder_->path());
    QCOMPARE(next.Acquire(), SingleInstance::Role::First);
}

void SingleInstanceTest::socketLeftByACrashIsReplaced()
{
    // A bound socket file nobody listens on any more, as a killed copy leaves it.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = AddressOf(socketPath());
    // bind creates the socket file and close does not remove it, so the name stays on disk while
    // connections to it are refused.
    QCOMPARE(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    QVERIFY(QFileInfo::exists(socketPath()));

    SingleInstance first(name_, folder_->path());
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    // Getting the role is not enough: a served request shows that the new copy really listens at
    // the path where the stale file was.
    QVERIFY(requestShowServed(3000));
}

void SingleInstanceTest::otherRequestsAreAnsweredButIgnored()
{
    SingleInstance first(name_, folder_->path());
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    int shown = 0;
    first.SetShowHandler([&] { ++shown; });

    QLocalSocket peer;
    peer.connectToServer(socketPath());
    // The kernel completes a connection to a listening socket before the server accepts it, so
    // this can succeed although the server shares this thread.
    QVERIFY(peer.waitForConnected(1000));
    peer.write("7\n");
    // QTRY_VERIFY runs the event loop while it waits, which lets the server read the line and
    // write its answer.
    QTRY_VERIFY(peer.canReadLine());
    QCOMPARE(peer.readLine(), QByteArray("ok\n"));
    QCOMPARE(shown, 0);
}

void SingleInstanceTest::onlyAPrivateFolderOfThisUserIsUsed()
{
    const QString base = folder_->path();
    // mkdir's mode is narrowed by the umask, so chmod sets the exact one afterwards; without it
    // 0770 could turn into 0750.
    const auto made = [&](const char* name, mode_t mode) {
        const QString path = base + "/" + name;
        ::mkdir(QFile::encodeName(path).constData(), 0700);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    QVERIFY(SingleInstance::IsPrivateFolder(made("private", 0700)));
    QVERIFY(!SingleInstance::IsPrivateFolder(made("open", 0755)));
    QVERIFY(!SingleInstance::IsPrivateFolder(made("group", 0770)));
    QVERIFY(QFile::link(base + "/private", base + "/link"));
    // The link points at the folder that was accepted above, so the refusal is due to the link
    // itself.
    QVERIFY(!SingleInstance::IsPrivateFolder(base + "/link"));
    QVERIFY(!SingleInstance::IsPrivateFolder(QStringLiteral("relative")));
    QVERIFY(!SingleInstance::IsPrivateFolder(QString()));

    // A folder another user made first, as a squatter would, is not ours: the program then runs
    // as the first copy instead of asking the squatter and leaving.
    const passwd* probe = ProbeUser();
    // The checks above have already run by now; only the part with a second owner is skipped.
    if (!probe)
        QSKIP("needs root to make a second local user");
    const QString squatted = made("squatted", 0700);
    // The mode stays 0700, so the owner is the only thing that sets this folder apart from the
    // accepted one.
    QCOMPARE(::chown(QFile::encodeName(squatted).constData(), probe->pw_uid, probe->pw_gid), 0);
    QVERIFY(!SingleInstance::IsPrivateFolder(squatted));
    SingleInstance guard(name_, squatted);
    QCOMPARE(guard.Acquire(), SingleInstance::Role::First);
    QVERIFY(!SingleInstance::RequestShow(name_, 300, squatted));
}

void SingleInstanceTest::anotherUserCannotReachOrPassAsUs()
{
    const passwd* probe = ProbeUser();
    if (!probe)
        QSKIP("needs root to make a second local user");
    SingleInstance first(name_, folder_->path());
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    int shown = 0;
    first.SetShowHandler([&] { ++shown; });

    // The socket sits in our private folder: the other user cannot even connect.
    const QString path = socketPath();
    // The step runs in the child as the probe user and returns 0 when the connection is refused,
    // so 0 is the wanted outcome here. For the open socket below the meaning is turned round.
    QCOMPARE(AsProbeUser(*probe, [&] { return ConnectTo(path) < 0 ? 0 : 1; }), 0);

    // Where a socket is reachable, each end sees who the other is: a listener of ours tells a
    // connection from the other user, and a connection of ours tells the other user's listener.
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    const QString ours = open.path() + "/ours";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(ours);
    QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::chmod(QFile::encodeName(ours).constData(), 0777);
    // The backlog lets connections complete before accept is called. The probe's child has
    // therefore already exited when its connection is accepted, and its user must still be told
    // correctly.
    QCOMPARE(::listen(listener, 4), 0);
    QCOMPARE(AsProbeUser(*probe, [&] { return ConnectTo(ours) < 0 ? 1 : 0; }), 0);
    const int fromProbe = ::accept(listener, nullptr, nullptr);
    QVERIFY(fromProbe >= 0);
    QVERIFY(!SingleInstance::PeerIsSameUser(fromProbe));
    const int fromUs = ConnectTo(ours);
    const int accepted = ::accept(listener, nullptr, nullptr);
    // Both ends of one connection of ours are checked, the connecting one and the accepted one.
    QVERIFY(SingleInstance::PeerIsSameUser(fromUs));
    QVERIFY(SingleInstance::PeerIsSameUser(accepted));
    for (const int fd : {fromProbe, fromUs, accepted, listener})
        ::close(fd);

    // The pipe keeps the child's listener alive. The child waits in read until this process closes
    // the write end, and it closes its own copy of that end first, or the read would never see the
    // end of the pipe.
    int toProbe[2];
    QCOMPARE(::pipe(toProbe), 0);
    const QString theirs = open.path() + "/theirs";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toProbe[1]);
        if (::setgid(probe->pw_gid) != 0 || ::setuid(probe->pw_uid) != 0)
            ::_exit(99);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un at = AddressOf(theirs);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at);
        ::chmod(at.sun_path, 0777);
        ::listen(fd, 4);
        char done;
        [[maybe_unused]] const ssize_t n = ::read(toProbe[0], &done, 1); // until we are done
        ::_exit(0);
    }
    ::close(toProbe[0]);
    int toTheirs = -1;
    // The child may not be listening yet, so connecting is tried up to 200 times, 10 ms apart,
    // about two seconds in all.
    for (int attempt = 0; attempt < 200 && toTheirs < 0; ++attempt) {
        toTheirs = ConnectTo(theirs);
        if (toTheirs < 0)
            QTest::qWait(10);
    }
    QVERIFY(toTheirs >= 0);
    QVERIFY(!SingleInstance::PeerIsSameUser(toTheirs));
    ::close(toTheirs);
    ::close(toProbe[1]);
    ::waitpid(child, nullptr, 0);
    QCOMPARE(shown, 0);
}

void SingleInstanceTest::aFloodIsCappedAndTheServerStaysUp()
{
    SingleInstance first(name_, folder_->path());
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    int shown = 0;
    first.SetShowHandler([&] { ++shown; });

    // Many connections that never speak.
    std::vector<int> flood;
    // Events are handled only on every tenth round, so connections pile up in the queue and the
    // server has to take them in bursts. The cap is checked on every round, not just at the end.
    for (int i = 0; i < 300; ++i) {
        const int fd = ConnectTo(socketPath(), false);
        if (fd >= 0)
            flood.push_back(fd);
        if (i % 10 == 0)
            QCoreApplication::processEvents();
        QVERIFY(first.OpenConnections() <= SingleInstance::kMaxConnections);
    }
    QTest::qWait(50);
    // More connections than the cap must have been made, or the flood would not have put it to the
    // test.
    QVERIFY(flood.size() > std::size_t(SingleInstance::kMaxConnections));
    QVERIFY(first.OpenConnections() <= SingleInstance::kMaxConnections);
    // The silent ones are dropped; a real request is served again.
    QTRY_COMPARE_WITH_TIMEOUT(first.OpenConnections(), 0, 5000);
    QVERIFY(requestShowServed(3000));
    QCOMPARE(shown, 1);
    // Our ends stay open until here, so the count above can only have reached 0 because the server
    // dropped them.
    for (const int fd : flood)
        ::close(fd);
}

void SingleInstanceTest::aRemovedSocketIsListenedOnAgain()
{
    SingleInstance first(name_, folder_->path());
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    // The listening socket itself survives this, but without its file nobody can reach it by name.
    // The wait below runs the event loop, in which the first copy has to notice and listen again.
    QVERIFY(QFile::remove(socketPath()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 5000);
    QVERIFY(requestShowServed(3000));
}

void SingleInstanceTest::anotherUsersFolderInTmpCannotSwitchTheGuardOff_data()
{
    // What the other user made where a shared fallback folder would be.
    QTest::addColumn<QString>("squat");
    // The values are labels that the test compares as text to choose a branch; they are not parsed
    // as modes.
    QTest::newRow("open folder") << "0777";
    QTest::newRow("private folder of theirs") << "0700";
    QTest::newRow("link to their folder") << "link";
    QTest::newRow("plain file") << "file";
}
void SingleInstanceTest::anotherUsersFolderInTmpCannotSwitchTheGuardOff()
{
    QFETCH(QString, squat);
    const passwd* probe = ProbeUser();
    if (!probe)
        QSKIP("needs root to make a second local user");
    // The name ends in the user id, so for root it is /tmp/qrtool-runtime-0. Leftovers are removed
    // first, since mkdir would fail on an existing name.
    const QByteArray tmpName = QStringLiteral("/tmp/qrtool-runtime-%1").arg(::getuid()).toUtf8();
    std::system(("rm -rf " + tmpName).constData());
    const QByteArray theirs = "/tmp/qrtool-probe-own";
    std::system(("rm -rf " + theirs).constData());
    QCOMPARE(AsProbeUser(
                 *probe,
                 [&] {
                     // Made in the child as the probe user, so that user owns the result. The
                     // chmod is needed because a umask of 022 would turn 0777 into 0755.
                     if (squat == "0777")
                         return ::mkdir(tmpName, 0777) == 0 && ::chmod(tmpName, 0777) == 0 ? 0 : 1;
                     if (squat == "0700")
                         return ::mkdir(tmpName, 0700) == 0 ? 0 : 1;
                     if (squat == "link")
                         return ::mkdir(theirs, 0777) == 0 && ::symlink(theirs, tmpName) == 0 ? 0
                                                                                              : 1;
                     const int fd = ::open(tmpName, O_CREAT | O_WRONLY, 0666);
                     return fd >= 0 ? 0 : 1;
                 }),
             0);
    // No runtime folder in the environment; a home of our own.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedHome = qgetenv("HOME");
    QTemporaryDir home;
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("HOME", QFile::encodeName(home.path()));

    const QString folder = SingleInstance::RuntimeFolder();
    // With no runtime folder set, the choice must fall inside our own home and not on the name the
    // other user has taken.
    QVERIFY2(folder.startsWith(home.path() + "/"), qPrintable(folder));
    QVERIFY(SingleInstance::IsPrivateFolder(folder));
    SingleInstance first(name_, folder);
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    // RuntimeFolder is asked again on purpose: were it to give another folder this time, this copy
    // would also become the first.
    SingleInstance second(name_, SingleInstance::RuntimeFolder());
    QCOMPARE(second.Acquire(), SingleInstance::Role::Second);

    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("HOME", savedHome);
    std::system(("rm -rf " + tmpName + " " + theirs).constData());
}

void SingleInstanceTest::silentConnectionsKeptUpCannotKeepARequestOut()
{
    SingleInstance first(name_, folder_->path());
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    int shown = 0;
    first.SetShowHandler([&] { ++shown; });

    // Twenty connections that never speak, each made again as soon as it is dropped, for as
    // long as the request takes.
    std::atomic<bool> stop{false};
    const QString path = socketPath();
    std::thread flood([&] {
        // -1 marks a place without a connection; it is filled again on the next pass.
        std::vector<int> fds(20, -1);
        while (!stop) {
            for (int& fd : fds) {
                char byte;
                // A read that does not wait tells the state of the connection: 0 bytes means the
                // server closed it, EAGAIN that it is still open and silent.
                const ssize_t n = fd >= 0 ? ::recv(fd, &byte, 1, MSG_DONTWAIT) : -1;
                if (fd >= 0 && (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))) {
                    ::close(fd); // dropped by the server
                    fd = -1;
                }
                if (fd < 0)
                    fd = ConnectTo(path, false);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (const int fd : fds)
            if (fd >= 0)
                ::close(fd);
    });
    QTest::qWait(300); // the flood holds every place
    // The result is kept and checked only after the join. A failing QVERIFY returns from the test,
    // and destroying a thread that is still joinable would end the whole program.
    const bool served = requestShowServed(3000);
    stop = true;
    flood.join();
    QVERIFY(served);
    QCOMPARE(shown, 1);
}

void SingleInstanceTest::aCopyThatDoesNotAnswerIsNamedWithItsProcess()
{
    // The first copy holds the name but its window thread never gets to the request, as when
    // it is frozen or stopped.
    SingleInstance first(name_, folder_->path());
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    SingleInstance second(name_, folder_->path());
    QCOMPARE(second.Acquire(), SingleInstance::Role::Second);
    // Called directly on this thread, so no event loop runs to serve it: the request must give up
    // after 500 ms, unlike those made through requestShowServed.
    QVERIFY(!SingleInstance::RequestShow(name_, 500, folder_->path()));
    const qint64 pid = SingleInstance::RunningCopyPid(name_, folder_->path());
    // Both copies live in this process, so the pid found for the holder of the name must be our
    // own.
    QCOMPARE(pid, qint64(::getpid()));
    const QString text = SingleInstance::NotAnsweringText(pid);
    // The text must hold a command the user can type, so for pid 1234 it contains "kill 1234".
    QVERIFY2(text.contains(QStringLiteral("没有响应")) &&
                 text.contains(QStringLiteral("kill %1").arg(pid)),
             qPrintable(text));
}

// No widgets are used, so a QCoreApplication is enough for the event loop and the tests need no
// display.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
