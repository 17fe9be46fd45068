/*
 * Opens the real message boxes and measures them while they are up. ShowMessage and AskYesNo block
 * until their box closes, so each test first queues a zero timer; it fires inside the box's own
 * event loop, copies size and text into locals and closes the box. The checks run after the
 * blocking call returns, on the copied values.
 */
#include "platform/message.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

class MessageTest : public QObject {
    Q_OBJECT

private slots:
    void longMessagesStayOnTheScreen_data();
    void longMessagesStayOnTheScreen();
    void messageBoxesAreWideEnoughForTheirCaption_data();
    void messageBoxesAreWideEnoughForTheirCaption();
};

void MessageTest::messageBoxesAreWideEnoughForTheirCaption_data()
{
    QTest::addColumn<bool>("question");
    QTest::newRow("message") << false;
    QTest::newRow("question") << true;
}

void MessageTest::messageBoxesAreWideEnoughForTheirCaption()
{
    QFETCH(bool, question);
    // The shortest text: the box's own width would come from the text alone.
    int width = 0;
    int needed = 0;
    QString caption;
    // Has to be queued before the blocking call, or nothing would close the box. Capturing by
    // reference works because the locals outlive that call. A failing QVERIFY in here returns from
    // the lambda, not from the test.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        width = box->width();
        needed = CaptionWidth(*box);
        caption = box->windowTitle();
        box->close();
    });
    if (question)
        AskYesNo(nullptr, QStringLiteral("?"));
    else
        ShowMessage(nullptr, QStringLiteral("x"), MessageIcon::Information);
    QCOMPARE(caption, QStringLiteral("岚穹--二维码工具"));
    // Strictly wider than the caption's glyphs, so CaptionWidth has to count more of the title bar
    // than the text.
    QVERIFY(needed > QFontMetrics(QApplication::font()).horizontalAdvance(caption));
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

void MessageTest::longMessagesStayOnTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole"); // every character is still shown
    // 300 ideographs without a space or line break.
    const QString chineseLine = QString(300, QChar(0x7801));
    const QString pathLine = QStringLiteral("/home/user/") + QString(400, QLatin1Char('x'));
    QString words;
    for (int i = 0; i < 200; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    QStringList manyLines;
    for (int i = 0; i < 5000; ++i)
        manyLines << QStringLiteral("不是可识别的图片：/tmp/file%1.png").arg(i);
    QTest::newRow("over-long Chinese line") << chineseLine << true;
    QTest::newRow("over-long path") << pathLine << true;
    QTest::newRow("long line of words") << words << true;
    QTest::newRow("5000 lines") << manyLines.join(QLatin1Char('\n')) << false;
}

void MessageTest::longMessagesStayOnTheScreen()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QSize size;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        size = box->size();
        shown = box->text();
        box->close();
    });
    ShowMessage(nullptr, text, MessageIcon::Error);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The limit is the smaller of 800 and the available width; the height is bounded by the screen
    // alone.
    QVERIFY2(size.width() <= std::min(800, screen.width()) && size.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    if (whole) {
        QString joined = shown;
        // None of the whole rows contains a line break, so any found here was added for wrapping
        // and can be removed before the exact comparison.
        joined.remove(QLatin1Char('\n'));
        QCOMPARE(joined, text);
    } else {
        // Text too tall for the screen keeps at least its first 200 characters and ends in an
        // ellipsis.
        QVERIFY(shown.startsWith(text.left(200)));
        QVERIFY(shown.endsWith(QStringLiteral("…")));
    }
}

QTEST_MAIN(MessageTest)
#include "message_test.moc"
