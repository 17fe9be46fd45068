/*
 * Posts notifications from a worker thread and without a target, and reads from a recorder what
 * arrived.
 */
#include "platform/notify.h"
#include "tests/common/notify_recorder.h"

#include <QTest>

#include <thread>

class NotifyTest : public QObject {
    Q_OBJECT

private slots:
    void notificationsFromAnotherThreadArriveInOrder();
    void notificationsWithoutTargetAreDropped();
};

void NotifyTest::notificationsFromAnotherThreadArriveInOrder()
{
    NotifyRecorder recorder;
    std::thread worker([] {
        PostNotify(NOTIFY_FRAME_SAVED);
        PostNotify(NOTIFY_RESULTS);
    });
    // Both posts are complete after the join, so an empty delivered() shows queueing and not a
    // slow worker.
    worker.join();
    QVERIFY(recorder.delivered().empty()); // queued, never delivered synchronously
    QCOMPARE(recorder.codes(), (QVector<int>{NOTIFY_FRAME_SAVED, NOTIFY_RESULTS}));
}

void NotifyTest::notificationsWithoutTargetAreDropped()
{
    NotifyRecorder recorder;
    // The recorder stays alive, so a notification that still reached it would show.
    SetNotifyTarget(nullptr);
    PostNotify(NOTIFY_NO_RESULT);
    QVERIFY(recorder.codes().empty());
}

QTEST_GUILESS_MAIN(NotifyTest)
#include "notify_test.moc"
