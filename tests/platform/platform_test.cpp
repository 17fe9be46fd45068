#include "platform/atomic_file.h"
#include "platform/gbk.h"
#include "platform/ipv4_edit.h"
#include "platform/notify.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

namespace {

// Records the codes of the notifications it receives, in order.
class NotifyRecorder : public QObject {
public:
    std::vector<int> codes;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == NotifyEvent::eventType())
            codes.push_back(static_cast<NotifyEvent*>(event)->code());
    }
};

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void gbkCountsBytesAsTheChineseDesktopDoes_data();
    void gbkCountsBytesAsTheChineseDesktopDoes();
    void gbkRoundTripsChineseText();
    void lineBreaksBecomeCrLf_data();
    void lineBreaksBecomeCrLf();
    void notificationsFromAnotherThreadArriveInOrder();
    void notificationsWithoutTargetAreDropped();
    void addressBoxCountsBlankFieldsAsZero_data();
    void addressBoxCountsBlankFieldsAsZero();
    void addressBoxRejectsOctetsAbove255();
    void atomicWriteReplacesTheFile();
    void atomicWriteIntoMissingFolderFails();
};

void PlatformTest::gbkCountsBytesAsTheChineseDesktopDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("ascii") << "HELLO" << 5;
    QTest::newRow("chinese") << "二维码" << 6;
    QTest::newRow("mixed") << "QR码\r\n" << 6;
    QTest::newRow("empty") << "" << 0;
}

void PlatformTest::gbkCountsBytesAsTheChineseDesktopDoes()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(GbkLength(text), bytes);
}

void PlatformTest::gbkRoundTripsChineseText()
{
    const QString text = QStringLiteral("岚穹--二维码工具");
    const QByteArray bytes = ToGbk(text);
    QCOMPARE(bytes.left(2), QByteArray::fromHex("E1B0")); // 岚 in GBK
    QCOMPARE(FromGbk(bytes), text);
}

void PlatformTest::lineBreaksBecomeCrLf_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("lf") << "a\nb"
                        << "a\r\nb";
    QTest::newRow("crlf stays") << "a\r\nb"
                                << "a\r\nb";
    QTest::newRow("lone cr") << "a\rb"
                             << "a\r\nb";
    QTest::newRow("empty lines") << "\n\n"
                                 << "\r\n\r\n";
}

void PlatformTest::lineBreaksBecomeCrLf()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(WithCrLf(in), out);
}

void PlatformTest::notificationsFromAnotherThreadArriveInOrder()
{
    NotifyRecorder recorder;
    SetNotifyTarget(&recorder);
    std::thread worker([] {
        PostNotify(NOTIFY_FRAME_SAVED);
        PostNotify(NOTIFY_RESULTS);
    });
    worker.join();
    QVERIFY(recorder.codes.empty()); // queued, never delivered synchronously
    QCoreApplication::sendPostedEvents();
    QCOMPARE(recorder.codes, (std::vector<int>{NOTIFY_FRAME_SAVED, NOTIFY_RESULTS}));
    SetNotifyTarget(nullptr);
}

void PlatformTest::notificationsWithoutTargetAreDropped()
{
    NotifyRecorder recorder;
    SetNotifyTarget(&recorder);
    SetNotifyTarget(nullptr);
    PostNotify(NOTIFY_NO_RESULT);
    QCoreApplication::sendPostedEvents();
    QVERIFY(recorder.codes.empty());
}

void PlatformTest::addressBoxCountsBlankFieldsAsZero_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<uint>("address");
    QTest::newRow("all blank") << QStringList{"", "", "", ""} << 0u;
    QTest::newRow("first only") << QStringList{"192", "", "", ""} << 0xC0000000u;
    QTest::newRow("full") << QStringList{"127", "0", "0", "1"} << 0x7F000001u;
    QTest::newRow("last only") << QStringList{"", "", "", "255"} << 0x000000FFu;
}

void PlatformTest::addressBoxCountsBlankFieldsAsZero()
{
    QFETCH(QStringList, fields);
    QFETCH(uint, address);
    Ipv4AddressEdit edit;
    for (int i = 0; i < 4; ++i)
        edit.field(i)->setText(fields[i]);
    QCOMPARE(edit.address(), address);
}

void PlatformTest::addressBoxRejectsOctetsAbove255()
{
    Ipv4AddressEdit edit;
    edit.show();
    edit.clear();
    QTest::keyClicks(edit.field(1), "256");
    QCOMPARE(edit.field(1)->text(), QString("25"));
    edit.setAddress(0x0A000102u);
    QCOMPARE(edit.field(0)->text(), QString("10"));
    QCOMPARE(edit.field(3)->text(), QString("2"));
}

void PlatformTest::atomicWriteReplacesTheFile()
{
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(dir.path() + "/file.bin").toStdString();
    const QByteArray first(100, 'a');
    QCOMPARE(WriteFileAtomically(path, {{first.constData(), std::size_t(first.size())}},
                                 FileRole::WorkingFile),
             0);
    QCOMPARE(WriteFileAtomically(path, {{"short", 5}}, FileRole::WorkingFile), 0);
    QFile file(dir.path() + "/file.bin");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"file.bin"});
}

void PlatformTest::atomicWriteIntoMissingFolderFails()
{
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(dir.path() + "/missing/file.bin").toStdString();
    QVERIFY(WriteFileAtomically(path, {{"x", 1}}, FileRole::WorkingFile) != 0);
}

QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
