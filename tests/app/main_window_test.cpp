/*
 * Drives a real MainWindow, with its pages inside, and checks it from outside: the tabs, the size,
 * the answer to notify events, and two paths that data takes out of the pages. One path runs from
 * published decode results through the routed data sender to a UDP socket that the test reads. The
 * other runs from the two generation pages into the HistoryStore given to the window. Widgets are
 * found by object names that hold their numeric ids, so those names are part of what the tests
 * rely on.
 */
#include "app/data_interface.h"
#include "app/main_window.h"
#include "app/result_routing.h"

#include "capture/handoff/decode_frame.h"
#include "pages/generate/batch_page.h"
#include "pages/generate/generate_page.h"
#include "pages/history/history_store.h"
#include "pages/interface/interface_page.h"

#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "platform/window_title.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { SetMessageSink({}); }

    void holdsTheSixPagesDecodeFirst();
    void isExactlyAsLargeAsItsSheet();
    void showRequestShowsAHiddenWindow();
    void showRequestLeavesAMinimisedWindowMinimised();
    void otherCodesAreIgnored();
    void switchedOnInterfaceSendsWhatIsDecoded();
    void generatedSymbolsAreKeptInTheHistory();

private:
    // Shared by the whole run: it is the program's folder, holds the history database and receives
    // the batch pictures. It is deleted with the test object.
    QTemporaryDir dir_;
};

void MainWindowTest::initTestCase()
{
    SetAppDir(dir_.path());
    // The sink takes the place of message boxes for the whole run, and cleanupTestCase puts an
    // empty one back.
    SetMessageSink([](QWidget*, const QString&, MessageIcon) {}); // no camera here
}

void MainWindowTest::holdsTheSixPagesDecodeFirst()
{
    MainWindow window;
    window.show();
    QCOMPARE(window.windowTitle(), WindowTitle());
    QTabWidget* sheet = window.sheet();
    const QStringList expected{"二维码分析", "二维码生成", "二维码批量生成",
                               "历史记录",   "数据接口",   "关于岚穹"};
    QCOMPARE(sheet->count(), expected.size());
    for (int i = 0; i < sheet->count(); ++i)
        QCOMPARE(sheet->tabText(i), expected[i]);
    QCOMPARE(sheet->currentIndex(), 0);
    QCOMPARE(sheet->currentWidget(), window.decodePage());
}

void MainWindowTest::isExactlyAsLargeAsItsSheet()
{
    MainWindow window;
    window.show();
    QCOMPARE(window.size(), window.sheet()->size());
    for (int i = 0; i < window.sheet()->count(); ++i) {
        // Pages behind the current tab are measured too, and a failure prints the tab's title to
        // tell which page is too large.
        const QSize page = window.sheet()->widget(i)->size();
        QVERIFY2(page.width() <= window.width() && page.height() <= window.height(),
                 qPrintable(window.sheet()->tabText(i)));
    }
}

void MainWindowTest::showRequestShowsAHiddenWindow()
{
    MainWindow window;
    window.show();
    // Shown and then hidden, so that being visible at the end can only come from the request.
    window.hide();
    NotifyEvent request(NOTIFY_SHOW);
    // sendEvent delivers before it returns, so the event may live on the stack and the state can
    // be checked at once.
    QApplication::sendEvent(&window, &request);
    QVERIFY(window.isVisible());
}

void MainWindowTest::showRequestLeavesAMinimisedWindowMinimised()
{
    MainWindow window;
    window.showMinimized();
    NotifyEvent request(NOTIFY_SHOW);
    QApplication::sendEvent(&window, &request);
    // Qt counts a minimised window as visible, so the state flag has to be checked as well.
    QVERIFY(window.isVisible());
    QVERIFY(window.windowState() & Qt::WindowMinimized);
}

void MainWindowTest::otherCodesAreIgnored()
{
    MainWindow window;
    // The window is never shown here, so it stays hidden unless the event itself shows it.
    NotifyEvent results(NOTIFY_RESULTS);
    QApplication::sendEvent(&window, &results);
    QVERIFY(!window.isVisible());
}

// A UDP socket on 127.0.0.1 with a port the system picks; returns the port.
static int ListenOnLoopback(int& fd)
{
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, which makes bind pick a free one; getsockname then
    // reads it back in network byte order. The caller owns fd and closes it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void MainWindowTest::switchedOnInterfaceSendsWhatIsDecoded()
{
    InitDataInterface();
    RouteResults(&TheDataSender(), nullptr);
    int listener = -1;
    const int port = ListenOnLoopback(listener);

    MainWindow window;
    window.show();
    auto* page = window.findChild<InterfacePage*>();
    QVERIFY(page != nullptr);
    // The page must be the current one, since the click below needs its check box on screen.
    window.sheet()->setCurrentWidget(page);
    page->findChild<QLineEdit*>("1066")->setText(QString::number(port));
    page->findChild<QLineEdit*>("1067")->setText("0");
    QTest::mouseClick(page->findChild<QCheckBox*>("1073"), Qt::LeftButton);
    auto* status = page->findChild<QLabel*>(QString::number(InterfacePage::IDC_SEND_STATUS));
    QVERIFY2(status->text().contains(QString("127.0.0.1:%1").arg(port)),
             qPrintable(status->text()));

    // The length is given apart from the text because the bytes hold a zero: all 6 must arrive,
    // where a C string would end after 3.
    const DecodeResult record{DECODE_SYMBOL_QR, 6, "abc\0de", 1, 0};
    PublishDecodeResults(&record, 1, DecodeSource::Picture);
    // Waiting with a limit of 2000 ms makes a lost datagram fail the test instead of blocking recv
    // for good.
    pollfd ready{listener, POLLIN, 0};
    QCOMPARE(::poll(&ready, 1, 2000), 1);
    char got[64];
    QCOMPARE(::recv(listener, got, sizeof got, 0), ssize_t(6));
    QCOMPARE(QByteArray(got, 6), QByteArray("abc\0de", 6));
    QTRY_VERIFY2(status->text().contains(QString("已发送 6 字节")), qPrintable(status->text()));

    // Off again: nothing more is sent.
    QTest::mouseClick(page->findChild<QCheckBox*>("1073"), Qt::LeftButton);
    QCOMPARE(status->text(), QString("接口未启用"));
    PublishDecodeResults(&record, 1, DecodeSource::Picture);
    // Here a timeout is the success: poll returns 0 when nothing arrives within 300 ms.
    QCOMPARE(::poll(&ready, 1, 300), 0);
    StopRoutingResults();
    ::close(listener);
}

// Both generation pages hand what they write to the history the window was given.
void MainWindowTest::generatedSymbolsAreKeptInTheHistory()
{
    HistoryStore history(dir_.filePath(QStringLiteral("history.sqlite3")));
    MainWindow window(&history);
    auto* single = window.findChild<GeneratePage*>();
    auto* batch = window.findChild<BatchPage*>();
    QVERIFY(single && batch);

    single->findChild<QPlainTextEdit*>(QString::number(GeneratePage::IDC_TEXT))
        ->setPlainText(QStringLiteral("single page"));
    single->generate();
    batch->findChild<QPlainTextEdit*>(QString::number(BatchPage::IDC_TEXT))
        ->setPlainText(QStringLiteral("batch one\nbatch two"));
    batch->findChild<QLineEdit*>(QString::number(BatchPage::IDC_FOLDER))->setText(dir_.path());
    batch->generateBatch();
    // Flush comes before Fetch so that the result does not depend on when the store writes its
    // rows.
    history.Flush();

    const std::vector<HistoryRow> rows = history.Fetch({}, 0, -1);
    QStringList kept;
    for (const HistoryRow& row : rows)
        kept << QString::fromUtf8(row.bytes) + QLatin1Char('/') + QString::number(int(row.source));
    // Sorting makes the comparison independent of the order in which Fetch returns rows; the
    // expected list is written in sorted order.
    kept.sort();
    QCOMPARE(kept,
             (QStringList{QStringLiteral("batch one/%1").arg(int(HistorySource::BatchGenerated)),
                          QStringLiteral("batch two/%1").arg(int(HistorySource::BatchGenerated)),
                          QStringLiteral("single page/%1").arg(int(HistorySource::Generated))}));
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
