#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <memory>
#include <thread>

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init() { name_ = "qrtool-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces); }

    void firstClaimsTheNameAndSecondFindsItTaken();
    void secondRequestIsHandledAndAnswered();
    void requestWithoutRunningCopyFailsQuietly();
    void nameIsFreeAgainOnceTheFirstCopyIsGone();
    void otherRequestsAreAnsweredButIgnored();

private:
    // Runs RequestShow on another thread while this thread serves the request.
    bool requestShowServed(int timeoutMs);

    QString name_;
};

bool SingleInstanceTest::requestShowServed(int timeoutMs)
{
    std::atomic<int> result{-1};
    std::thread second([&] { result = SingleInstance::RequestShow(name_, timeoutMs) ? 1 : 0; });
    QDeadlineTimer deadline(timeoutMs + 2000);
    while (result == -1 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    return result == 1;
}

void SingleInstanceTest::firstClaimsTheNameAndSecondFindsItTaken()
{
    SingleInstance first(name_);
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    SingleInstance second(name_);
    QCOMPARE(second.Acquire(), SingleInstance::Role::Second);
}

void SingleInstanceTest::secondRequestIsHandledAndAnswered()
{
    SingleInstance first(name_);
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    int shown = 0;
    first.SetShowHandler([&] { ++shown; });

    QVERIFY(requestShowServed(3000));
    QCOMPARE(shown, 1);
}

void SingleInstanceTest::requestWithoutRunningCopyFailsQuietly()
{
    QVERIFY(!SingleInstance::RequestShow(name_, 500));
}

void SingleInstanceTest::nameIsFreeAgainOnceTheFirstCopyIsGone()
{
    {
        SingleInstance first(name_);
        QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    }
    SingleInstance next(name_);
    QCOMPARE(next.Acquire(), SingleInstance::Role::First);
}

void SingleInstanceTest::otherRequestsAreAnsweredButIgnored()
{
    SingleInstance first(name_);
    QCOMPARE(first.Acquire(), SingleInstance::Role::First);
    int shown = 0;
    first.SetShowHandler([&] { ++shown; });

    QLocalSocket peer;
    peer.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    peer.connectToServer(name_);
    QVERIFY(peer.waitForConnected(1000));
    peer.write("7\n");
    QTRY_VERIFY(peer.canReadLine());
    QCOMPARE(peer.readLine(), QByteArray("ok\n"));
    QCOMPARE(shown, 0);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
