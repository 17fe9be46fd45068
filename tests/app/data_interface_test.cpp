// The data interface against a real UDP listener on 127.0.0.1, and the routing of decoded
// records and generated symbols to the interface and the history (over a real SQLite file).

#include "app/data_interface.h"
#include "app/result_routing.h"

#include "capture/handoff/decode_frame.h"
#include "pages/generate/core/generated_symbols.h"
#include "pages/history/history_store.h"
#include "pages/interface/interface_settings.h"
#include "platform/notify.h"
#include "tests/common/notify_recorder.h"
#include "tests/common/small_tmpfs.h"
#include "tests/decode/gray_image.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A UDP socket on 127.0.0.1 and a port the system picks, reading what arrives.
class Listener {
public:
    // Binding with the port left at 0 makes the system pick a free one, and getsockname then tells
    // which. Tests can therefore run side by side without agreeing on a port.
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        // The kernel gives the port in network byte order, while the settings take an ordinary
        // number.
        port_ = ntohs(address.sin_port);
    }
    // Closing frees the port at once, which the closed receiver test relies on.
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }

    // The next datagram, or nothing within the wait.
    std::optional<QByteArray> receive(int waitMs = 2000)
    {
        pollfd ready{fd_, POLLIN, 0};
        // poll returns 0 when the wait runs out and -1 on an error; both count as nothing
        // received.
        if (::poll(&ready, 1, waitMs) != 1)
            return std::nullopt;
        // Larger than any UDP payload, so a datagram is never cut short. The array is then trimmed
        // to the received size, and an empty datagram stays distinct from no datagram.
        QByteArray bytes(65536, '\0');
        const ssize_t got = ::recv(fd_, bytes.data(), bytes.size(), 0);
        if (got < 0)
            return std::nullopt;
        bytes.resize(got);
        return bytes;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The socket is neither bound nor connected. Each test hands it straight to a DataSender and does
// not close it itself.
int NewUdpSocket()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
}

// Starts from the default settings and changes only the destination and the repeat interval, which
// is in seconds.
InterfaceSettings Settings(int port, int interval, const char* address = "127.0.0.1")
{
    InterfaceSettings settings = DefaultSettings();
    SetAddressText(settings, address);
    settings.port = port;
    settings.repeatInterval = interval;
    return settings;
}

// A camera frame (24-bit bottom-up rows) holding one symbol of text.
std::vector<unsigned char> FrameWith(const std::string& text, int& width, int& height)
{
    GrayImage picture = Blank(320, 240);
    Paste(picture, EncodeSymbolImage(text, 5), 40, 20);
    // The caller needs the size to describe the raw rows to DecodeFrame, since the returned bytes
    // do not carry it.
    width = picture.width;
    height = picture.height;
    return BottomUpFrame(picture, 24);
}

} // namespace

// Each test builds its own sender, listener or history and connects them through RouteResults.
// That routing outlives the test function, while the objects it points to are locals.
class DataInterfaceTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test, also after a failed one, so the next test does not
    // publish to a sender or history that no longer exists.
    void cleanup() { StopRoutingResults(); }

    void decodedPictureArrivesAsItsExactBytes();
    void sameBytesWaitForTheRepeatInterval();
    void nothingIsSentWhileOff();
    void portsOutsideTheRangeAreRefusedOnTheStatusLine_data();
    void portsOutsideTheRangeAreRefusedOnTheStatusLine();
    void aClosedReceiverIsReportedAndTheNextDatagramStillSent();
    void eachSourceIsRecordedOnceAndGeneratedSymbolsToo();
    void decodingGoesOnWhileTheHistoryCannotBeWritten();
};

// Follows one symbol the whole way: camera frame, decoder, routing, sender, socket. The null
// history leaves the data interface as the only receiver.
void DataInterfaceTest::decodedPictureArrivesAsItsExactBytes()
{
    Listener listener;
    DataSender sender(NewUdpSocket());
    sender.Configure(Settings(listener.port(), 1), true);
    RouteResults(&sender, nullptr);

    const std::string text = "数据接口 ✓ 12345"; // UTF-8, several kinds of character
    int width = 0, height = 0;
    const auto frame = FrameWith(text, width, height);
    NotifyRecorder recorder;
    DecodeFrame(frame.data(), frame.size(), width, height, 24, DecodeSource::Camera);
    QCOMPARE(recorder.codes(), QVector<int>{NOTIFY_RESULTS});
    const auto received = listener.receive();
    QVERIFY(received.has_value());
    QCOMPARE(*received, QByteArray::fromStdString(text));

    const QString destination = QStringLiteral("127.0.0.1:%1").arg(listener.port());
    // The status counts bytes, not characters, so the size of the UTF-8 string is expected. The
    // check is repeated for a while because the status may change after the datagram has arrived.
    QTRY_VERIFY(sender.status().contains(
        QStringLiteral("已发送 %1 字节到 %2").arg(text.size()).arg(destination)));
}

void DataInterfaceTest::sameBytesWaitForTheRepeatInterval()
{
    Listener listener;
    DataSender sender(NewUdpSocket());
    // With an interval of 60 seconds, the second A falls well inside it and is refused, while B,
    // being different, goes out at once. The listener must therefore see A, B and then nothing.
    sender.Configure(Settings(listener.port(), 60), true);
    QVERIFY(sender.Send("A", 1));
    QVERIFY(!sender.Send("A", 1)); // within the minute
    QVERIFY(sender.Send("B", 1));
    QCOMPARE(listener.receive().value_or("-"), QByteArray("A"));
    QCOMPARE(listener.receive().value_or("-"), QByteArray("B"));
    QVERIFY(!listener.receive(200).has_value());

    // One second: the same bytes go out again once it has passed.
    sender.Configure(Settings(listener.port(), 1), true);
    QVERIFY(sender.Send("C", 1));
    QVERIFY(!sender.Send("C", 1));
    // Just over the one-second interval, so the next C is due again.
    QTest::qWait(1100);
    QVERIFY(sender.Send("C", 1));
    QCOMPARE(listener.receive().value_or("-"), QByteArray("C"));
    QCOMPARE(listener.receive().value_or("-"), QByteArray("C"));

    // 0: every time.
    sender.Configure(Settings(listener.port(), 0), true);
    // All three are sent before any is read; they wait in the listener's socket buffer.
    for (int i = 0; i < 3; ++i)
        QVERIFY(sender.Send("D", 1));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(listener.receive().value_or("-"), QByteArray("D"));
}

void DataInterfaceTest::nothingIsSentWhileOff()
{
    Listener listener;
    DataSender sender(NewUdpSocket());
    QCOMPARE(sender.status(), QStringLiteral("接口未启用"));
    // The interval is 0, so the refusal below cannot be a held-back repeat; it can only come from
    // the interface being off.
    sender.Configure(Settings(listener.port(), 0), true);
    sender.Configure(Settings(listener.port(), 0), false); // ticked, then unticked
    QCOMPARE(sender.status(), QStringLiteral("接口未启用"));
    RouteResults(&sender, nullptr);
    const DecodeResult record{DECODE_SYMBOL_QR, 5, "hello", 1, 0};
    PublishDecodeResults(&record, 1, DecodeSource::Screen);
    QVERIFY(!sender.Send("x", 1));
    QVERIFY(!listener.receive(300).has_value());
}

void DataInterfaceTest::portsOutsideTheRangeAreRefusedOnTheStatusLine_data()
{
    QTest::addColumn<int>("port");
    QTest::addRow("zero") << 0;
    QTest::addRow("above 65535") << 70000;
    QTest::addRow("negative") << -1;
}

void DataInterfaceTest::portsOutsideTheRangeAreRefusedOnTheStatusLine()
{
    QFETCH(int, port);
    DataSender sender(NewUdpSocket());
    // The spy is set up before Configure, because the refusal is announced during that call.
    // Exactly one change is expected, and sending must fail afterwards.
    QSignalSpy said(&sender, &DataSender::statusChanged);
    sender.Configure(Settings(port, 1), true);
    QCOMPARE(said.count(), 1);
    QCOMPARE(sender.status(), QStringLiteral("端口 %1 不在 1–65535 之内，不发送").arg(port));
    QVERIFY(!sender.Send("x", 1));
}

void DataInterfaceTest::aClosedReceiverIsReportedAndTheNextDatagramStillSent()
{
    int port = 0;
    {
        // The inner scope ends the listener, so its port number is still known but nothing
        // receives there.
        Listener gone; // a port that was free a moment ago and has no receiver now
        port = gone.port();
    }
    DataSender sender(NewUdpSocket());
    sender.Configure(Settings(port, 0), true);
    // UDP does not report a missing receiver at the time of sending, so the first datagram counts
    // as sent.
    QVERIFY(sender.Send("first", 5));
    // The kernel's port-unreachable answer arrives at once on the loopback device.
    QTest::qWait(50);
    Listener listener; // a receiver elsewhere gets nothing: only the destination is used
    // The refusal of the first datagram must not make this one fail; it only shows up in the
    // status text.
    QVERIFY(sender.Send("second", 6));
    QTRY_VERIFY2(sender.status().contains(QStringLiteral("拒收")), qPrintable(sender.status()));
    QVERIFY(!listener.receive(200).has_value());
}

void DataInterfaceTest::eachSourceIsRecordedOnceAndGeneratedSymbolsToo()
{
    QTemporaryDir dir;
    HistoryStore history(dir.filePath("history.sqlite3"));
    // No sender this time: records go to the history alone.
    RouteResults(nullptr, &history);
    NotifyRecorder recorder;

    int width = 0, height = 0;
    const auto camera = FrameWith("from the camera", width, height);
    DecodeFrame(camera.data(), camera.size(), width, height, 24, DecodeSource::Camera);
    const auto screen = FrameWith("from the screen", width, height);
    DecodeFrame(screen.data(), screen.size(), width, height, 24, DecodeSource::Screen);
    // Two pictures, read together: each record keeps its file.
    DecodeResult records[2] = {{DECODE_SYMBOL_QR, 3, "one", 1, DECODE_ECC_H},
                               {DECODE_SYMBOL_QR, 3, "two", 2, DECODE_ECC_L}};
    PublishDecodeResults(records, 2, DecodeSource::Picture, {"/pics/1.png", "/pics/2.png"});
    RecordGenerated(history, {false, "made", 3, 2, "/app/qr.jpg"});
    RecordGenerated(history, {true, "batch line", 4, 0, "/out/p1.jpg"});
    // The rows have to be stored before they are fetched below.
    history.Flush();

    const std::vector<HistoryRow> rows = history.Fetch({}, 0, -1);
    // One row each for camera and screen, two for the pictures and two for the generated symbols.
    QCOMPARE(int(rows.size()), 6);
    struct Expected {
        HistorySource source;
        QByteArray bytes;
        QString file;
    };
    // Newest first, the reverse of the order in which the records were made above. Camera and
    // screen records have no file.
    const Expected expected[] = {
        {HistorySource::BatchGenerated, "batch line", "/out/p1.jpg"},
        {HistorySource::Generated, "made", "/app/qr.jpg"},
        {HistorySource::Picture, "two", "/pics/2.png"},
        {HistorySource::Picture, "one", "/pics/1.png"},
        {HistorySource::Screen, "from the screen", ""},
        {HistorySource::Camera, "from the camera", ""},
    };
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(rows[std::size_t(i)].source, expected[i].source);
        QCOMPARE(rows[std::size_t(i)].bytes, expected[i].bytes);
        QCOMPARE(rows[std::size_t(i)].file, expected[i].file);
        QCOMPARE(rows[std::size_t(i)].count, 1);
    }
    // By the order above, row 3 is the picture "one", row 1 the generated "made" and row 5 the
    // camera frame. The frame's version was left to the encoder, so only its lower bound is
    // checked.
    QCOMPARE(rows[3].level, DECODE_ECC_H);
    QCOMPARE(rows[1].version, 3);
    QCOMPARE(rows[1].level, 2);
    QVERIFY(rows[5].version >= 1);
}

void DataInterfaceTest::decodingGoesOnWhileTheHistoryCannotBeWritten()
{
    SmallTmpfs disk("64k");
    // Where the small file system cannot be set up, the test is skipped with the reason and does
    // not fail.
    if (!disk.ok())
        QSKIP(disk.reason().c_str());
    // Made read-only before the store is created, so the database file cannot be written from the
    // start.
    QVERIFY(disk.makeReadOnly());
    HistoryStore history(QString::fromStdString(disk.file("history.sqlite3")));
    QSignalSpy paused(&history, &HistoryStore::recordingPaused);
    Listener listener;
    DataSender sender(NewUdpSocket());
    sender.Configure(Settings(listener.port(), 0), true);
    RouteResults(&sender, &history);

    NotifyRecorder recorder;
    int width = 0, height = 0;
    const auto frame = FrameWith("still read", width, height);
    // The same frame three times. With the interval at 0, each one must be announced and sent even
    // though none can be recorded.
    for (int i = 0; i < 3; ++i)
        DecodeFrame(frame.data(), frame.size(), width, height, 24, DecodeSource::Camera);
    QCOMPARE(recorder.codes(), (QVector<int>{NOTIFY_RESULTS, NOTIFY_RESULTS, NOTIFY_RESULTS}));
    QCOMPARE(QByteArray(ReadDecodeResults().records[0].data), QByteArray("still read"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(listener.receive().value_or("-"), QByteArray("still read"));
    history.Flush();
    // Three records could not be written, but the pause is announced once. The check waits because
    // the signal may arrive after Flush returns.
    QTRY_COMPARE(paused.count(), 1);
    QVERIFY(history.paused());
}

QTEST_MAIN(DataInterfaceTest)
#include "data_interface_test.moc"
