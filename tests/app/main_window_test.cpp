#include "app/main_window.h"

#include "platform/app_dir.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "platform/window_title.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { SetMessageSink({}); }

    void holdsTheFivePagesDecodeFirst();
    void isExactlyAsLargeAsItsSheet();
    void showRequestShowsAHiddenWindow();
    void showRequestLeavesAMinimisedWindowMinimised();
    void otherCodesAreIgnored();

private:
    QTemporaryDir dir_;
};

void MainWindowTest::initTestCase()
{
    SetAppDir(dir_.path());
    SetMessageSink([](QWidget*, const QString&, MessageIcon) {}); // no camera here
}

void MainWindowTest::holdsTheFivePagesDecodeFirst()
{
    CMainDlg window;
    window.show();
    QCOMPARE(window.windowTitle(), WindowTitle());
    QTabWidget* sheet = window.sheet();
    const QStringList expected{"二维码分析", "二维码生成", "二维码批量生成", "数据接口",
                               "关于岚穹"};
    QCOMPARE(sheet->count(), expected.size());
    for (int i = 0; i < sheet->count(); ++i)
        QCOMPARE(sheet->tabText(i), expected[i]);
    QCOMPARE(sheet->currentIndex(), 0);
    QCOMPARE(sheet->currentWidget(), window.decodePage());
}

void MainWindowTest::isExactlyAsLargeAsItsSheet()
{
    CMainDlg window;
    window.show();
    QCOMPARE(window.size(), window.sheet()->size());
    for (int i = 0; i < window.sheet()->count(); ++i) {
        const QSize page = window.sheet()->widget(i)->size();
        QVERIFY2(page.width() <= window.width() && page.height() <= window.height(),
                 qPrintable(window.sheet()->tabText(i)));
    }
}

void MainWindowTest::showRequestShowsAHiddenWindow()
{
    CMainDlg window;
    window.show();
    window.hide();
    NotifyEvent request(NOTIFY_SHOW);
    QApplication::sendEvent(&window, &request);
    QVERIFY(window.isVisible());
}

void MainWindowTest::showRequestLeavesAMinimisedWindowMinimised()
{
    CMainDlg window;
    window.showMinimized();
    NotifyEvent request(NOTIFY_SHOW);
    QApplication::sendEvent(&window, &request);
    QVERIFY(window.isVisible());
    QVERIFY(window.windowState() & Qt::WindowMinimized);
}

void MainWindowTest::otherCodesAreIgnored()
{
    CMainDlg window;
    NotifyEvent results(NOTIFY_RESULTS);
    QApplication::sendEvent(&window, &results);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
