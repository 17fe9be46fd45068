/*
 * Exercises the platform helpers for text encoding, notifications, the address box, message boxes,
 * widget styling and atomic file writes. Table-driven tests get their rows from the function of
 * the same name ending in _data. Widget tests show real windows, because focus, popups and layout
 * settle only there, and they wait for the window before sending keys or measuring. Modal boxes
 * are inspected and closed by a timer queued before the call that blocks.
 */
#include "platform/atomic_file.h"
#include "platform/gbk.h"
#include "platform/ipv4_edit.h"
#include "platform/message.h"
#include "platform/notify.h"
#include "platform/skin.h"
#include "tests/common/notify_recorder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <thread>

// Qt Test finds tests as private slots and pairs a test with its table by the _data suffix, so
// both names have to change together. The test runs once per row, and QFETCH looks columns up by
// the names given in addColumn.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void gbkCountsBytesAsTheChineseDesktopDoes_data();
    void gbkCountsBytesAsTheChineseDesktopDoes();
    void gbkRoundTripsChineseText();
    void gbkNamesTheCharactersItLacks_data();
    void gbkNamesTheCharactersItLacks();
    void lineBreaksBecomeCrLf_data();
    void lineBreaksBecomeCrLf();
    void notificationsFromAnotherThreadArriveInOrder();
    void notificationsWithoutTargetAreDropped();
    void addressBoxCountsBlankFieldsAsZero_data();
    void addressBoxCountsBlankFieldsAsZero();
    void addressBoxRejectsOctetsAbove255();
    void addressBoxTakesKeystrokesLikeADesktopBox_data();
    void addressBoxTakesKeystrokesLikeADesktopBox();
    void addressBoxShowsWhatItStores_data();
    void longMessagesStayOnTheScreen_data();
    void longMessagesStayOnTheScreen();
    void addressBoxShowsWhatItStores();
    void messageBoxesAreWideEnoughForTheirCaption_data();
    void messageBoxesAreWideEnoughForTheirCaption();
    void dropDownShowsFifteenRowsAndScrolls();
    void groupBoxTitleSitsOnItsFrame();
    void atomicWriteReplacesTheFile();
    void atomicWriteIntoMissingFolderFails();
};

void PlatformTest::gbkCountsBytesAsTheChineseDesktopDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("ascii") << "HELLO" << 5;
    QTest::newRow("chinese") << "二维码" << 6;
    // Q and R take one byte each, the ideograph two, CR and LF one each: 6.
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
    // Pins the actual bytes. The round trip alone would also pass if both directions shared the
    // same wrong encoding.
    QCOMPARE(bytes.left(2), QByteArray::fromHex("E1B0")); // 岚 in GBK
    QCOMPARE(FromGbk(bytes), text);
}

void PlatformTest::gbkNamesTheCharactersItLacks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outside");
    QTest::addColumn<int>("questionMarks"); // in the GBK bytes
    // The single question mark is the text's own; nothing was replaced.
    QTest::newRow("all GBK") << QStringLiteral("二维码 QR? 123\r\n") << "" << 1;
    // Three emoji give three question marks, although each is two UTF-16 units, so a surrogate
    // pair counts as one character. The repeated emoji is listed once, in order of first
    // appearance.
    QTest::newRow("emoji, once each, in order")
        << QStringLiteral("a😀b😀c🎉") << QStringLiteral("😀🎉") << 3;
    // Two Hangul and three Thai characters make five question marks; the last ideograph is in GBK
    // and adds none.
    QTest::newRow("Hangul and Thai")
        << QStringLiteral("한국ไทย中") << QStringLiteral("한국ไทย") << 5;
    // Half a pair is reported as outside GBK but leaves no question mark in the bytes.
    QTest::newRow("lone surrogate, dropped")
        << QString(QChar(0xD800)) << QString(QChar(0xD800)) << 0;
}

void PlatformTest::gbkNamesTheCharactersItLacks()
{
    QFETCH(QString, text);
    QFETCH(QString, outside);
    QFETCH(int, questionMarks);
    QCOMPARE(CharactersOutsideGbk(text), outside);
    // Counting bytes is exact here: the second byte of a GBK pair starts at 0x40, so 0x3F cannot
    // be half of a character.
    QCOMPARE(int(ToGbk(text).count('?')), questionMarks);
}

void PlatformTest::lineBreaksBecomeCrLf_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("lf") << "a\nb"
                        << "a\r\nb";
    // Guards against a plain replacement of LF, which would turn CR LF into CR CR LF.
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
    std::thread worker([] {
        PostNotify(NOTIFY_FRAME_SAVED);
        PostNotify(NOTIFY_RESULTS);
    });
    // Joining before the check rules out that delivered() is empty merely because the worker has
    // not posted yet.
    worker.join();
    QVERIFY(recorder.delivered().empty()); // queued, never delivered synchronously
    QCOMPARE(recorder.codes(), (QVector<int>{NOTIFY_FRAME_SAVED, NOTIFY_RESULTS}));
}

void PlatformTest::notificationsWithoutTargetAreDropped()
{
    NotifyRecorder recorder;
    // Takes the target away while the recorder still exists, so its empty list shows that the post
    // was dropped.
    SetNotifyTarget(nullptr);
    PostNotify(NOTIFY_NO_RESULT);
    QVERIFY(recorder.codes().empty());
}

void PlatformTest::addressBoxCountsBlankFieldsAsZero_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<uint>("address");
    QTest::newRow("all blank") << QStringList{"", "", "", ""} << 0u;
    // The first field is the top byte: 192 is 0xC0, and the three blanks add zero, giving
    // 0xC0000000.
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
    // After 2 and 5 the field holds 25; the 6 would make 256, so that keystroke is refused and the
    // earlier digits stay.
    QTest::keyClicks(edit.field(1), "256");
    QCOMPARE(edit.field(1)->text(), QString("25"));
    // The bytes 0A 00 01 02 go to the fields from left to right, so field 0 shows 10 and field 3
    // shows 2.
    edit.setAddress(0x0A000102u);
    QCOMPARE(edit.field(0)->text(), QString("10"));
    QCOMPARE(edit.field(3)->text(), QString("2"));
}

void PlatformTest::addressBoxTakesKeystrokesLikeADesktopBox_data()
{
    // Keys: '<' Left, '>' Right, 'v' Ctrl+V with the clipboard text; anything else is typed.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("stored");
    // The third digit already moves the focus on, so the dot typed next arrives in an empty field
    // and must not move it again. After the short third field the dot does the moving.
    QTest::newRow("dots after full fields are absorbed") << "192.168.1.20"
                                                         << ""
                                                         << "192.168.1.20";
    QTest::newRow("short fields") << "10.0.0.1"
                                  << ""
                                  << "10.0.0.1";
    QTest::newRow("full fields only") << "255255255255"
                                      << ""
                                      << "255.255.255.255";
    // The fourth digit lands in the second field; the two untouched fields read as zero.
    QTest::newRow("a digit after a full field goes on") << "1234"
                                                        << ""
                                                        << "123.4.0.0";
    // The first dot is absorbed after the full field and the second does nothing in the empty one,
    // so the 4 still goes into the second field.
    QTest::newRow("only one dot is absorbed, an empty field takes none") << "123..4"
                                                                         << ""
                                                                         << "123.4.0.0";
    // There is no field to move to after the fourth, so the 5 is appended to the 4 and makes 45.
    QTest::newRow("dot in the last field is ignored") << "1.2.3.4.5"
                                                      << ""
                                                      << "1.2.3.45";
    // 19 and Right lead to the second field, which takes the 2. Right leaves it, the next Right
    // crosses the empty third field, and the 3 lands in the last.
    QTest::newRow("right at a field's end moves on, also across an empty one") << "19>2>>3"
                                                                               << ""
                                                                               << "19.2.0.3";
    // The first Left passes the 2, the second leaves the field at its start. The 3 then follows
    // the 1, so moving back puts the cursor at the end of the previous field.
    QTest::newRow("left at a field's start moves back") << "1.2<<3"
                                                        << ""
                                                        << "13.2.0.0";
    // The cursor stands between 1 and 2, so the 3 is inserted there and gives 132.
    QTest::newRow("left inside a field stays") << "12<3"
                                               << ""
                                               << "132.0.0.0";
    // Spaces around the copied address do not prevent the paste.
    QTest::newRow("paste of a whole address") << "v"
                                              << " 192.168.10.200 "
                                              << "192.168.10.200";
    // A whole address replaces every field, including the 7 typed before, although the paste
    // happens in the second field.
    QTest::newRow("paste into a later field fills all") << "7.v"
                                                        << "10.1.2.3"
                                                        << "10.1.2.3";
    // One octet above 255 refuses the whole text; the valid octets after it are not taken either.
    QTest::newRow("paste of a bad address is refused") << "v"
                                                       << "300.1.1.1"
                                                       << "0.0.0.0";
    // Text without dots is treated as input for the focused field alone.
    QTest::newRow("paste of digits stays in the field") << "v"
                                                        << "42"
                                                        << "42.0.0.0";
}

void PlatformTest::addressBoxTakesKeystrokesLikeADesktopBox()
{
    QFETCH(QString, keys);
    QFETCH(QString, clipboard);
    QFETCH(QString, stored);
    // Set for every row, so a row with an empty clipboard column does not inherit the text of the
    // row before.
    QGuiApplication::clipboard()->setText(clipboard);
    Ipv4AddressEdit edit;
    edit.show();
    // Without an active window QApplication::focusWidget() can be null and the keys would have no
    // receiver.
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    edit.clear();
    edit.field(0)->setFocus();
    for (const QChar key : keys) {
        // Asked again for each key, because the box moves the focus between its fields while the
        // keys arrive.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (key == QLatin1Char('<'))
            QTest::keyClick(focused, Qt::Key_Left);
        else if (key == QLatin1Char('>'))
            QTest::keyClick(focused, Qt::Key_Right);
        else if (key == QLatin1Char('v'))
            QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClicks(focused, QString(key));
    }
    // Reads the stored number, not the fields' text; the shifts take the octets from the top byte
    // down, and a blank field prints as 0.
    const std::uint32_t a = edit.address();
    QCOMPARE(QStringLiteral("%1.%2.%3.%4")
                 .arg(a >> 24)
                 .arg((a >> 16) & 0xFF)
                 .arg((a >> 8) & 0xFF)
                 .arg(a & 0xFF),
             stored);
}

void PlatformTest::addressBoxShowsWhatItStores_data()
{
    // What an input method commits into the first field, or 'v' and the clipboard's text.
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("address");
    // The full-width forms are turned into ASCII digits on entry, so the field shows 192 and the
    // top byte is 0xC0.
    QTest::newRow("full-width digits")
        << QStringLiteral("１９２") << QString() << QStringLiteral("192") << 0xC0000000u;
    // The limit of 255 holds for a commit too: 300 is refused as a whole and the field stays
    // empty.
    QTest::newRow("full-width above 255")
        << QStringLiteral("３００") << QString() << QString() << 0u;
    // These are decimal digits to QChar::isDigit as well, yet they are refused, so accepting
    // whatever isDigit accepts would break this row.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢") << QString() << QString() << 0u;
    // Full-width and ideographic full stops both separate octets. Only the first field is compared
    // as text; the address covers all four.
    QTest::newRow("full-width paste")
        << QStringLiteral("v") << QStringLiteral("１９２．１６８。１．２") << QStringLiteral("192")
        << 0xC0A80102u;
}

void PlatformTest::addressBoxShowsWhatItStores()
{
    QFETCH(QString, committed);
    QFETCH(QString, clipboard);
    QFETCH(QString, shown);
    QFETCH(uint, address);
    QGuiApplication::clipboard()->setText(clipboard);
    Ipv4AddressEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    edit.clear();
    edit.field(0)->setFocus();
    if (committed == QLatin1String("v")) {
        QTest::keyClick(edit.field(0), Qt::Key_V, Qt::ControlModifier);
    } else {
        QInputMethodEvent commit;
        // A commit reaches the line edit as an input method event and not as key presses, so
        // filtering done on keys alone would miss it.
        commit.setCommitString(committed);
        QApplication::sendEvent(edit.field(0), &commit);
    }
    // Comparing text and address together catches a field that displays something other than what
    // it contributes.
    QCOMPARE(edit.field(0)->text(), shown);
    QCOMPARE(edit.address(), address);
}

void PlatformTest::messageBoxesAreWideEnoughForTheirCaption_data()
{
    QTest::addColumn<bool>("question");
    QTest::newRow("message") << false;
    QTest::newRow("question") << true;
}

void PlatformTest::messageBoxesAreWideEnoughForTheirCaption()
{
    QFETCH(bool, question);
    // The shortest text: the box's own width would come from the text alone.
    int width = 0;
    int needed = 0;
    QString caption;
    // Runs once the box's own event loop has started. Everything needed later is copied before
    // close(), because the box may be gone when the call returns.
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
    // The needed width has to exceed the bare caption text, or the check after it would prove too
    // little.
    QVERIFY(needed > QFontMetrics(QApplication::font()).horizontalAdvance(caption));
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

void PlatformTest::longMessagesStayOnTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole"); // every character is still shown
    // No spaces to wrap at: a label that breaks only between words would grow as wide as the whole
    // line.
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
    // Even one screen row per line would be far too tall, so this row expects shortened text.
    QTest::newRow("5000 lines") << manyLines.join(QLatin1Char('\n')) << false;
}

void PlatformTest::longMessagesStayOnTheScreen()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QSize size;
    QString shown;
    QTimer::singleShot(0, [&] {
        // The cast is needed for text(), which a plain QWidget lacks; it yields null if the active
        // modal widget is some other dialog.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        size = box->size();
        shown = box->text();
        box->close();
    });
    ShowMessage(nullptr, text, MessageIcon::Error);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QVERIFY2(size.width() <= std::min(800, screen.width()) && size.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    if (whole) {
        QString joined = shown;
        // Undoes the wrapping. The inputs of these rows have no line breaks of their own, so the
        // rest must match character for character, down to the trailing space after the last word.
        joined.remove(QLatin1Char('\n'));
        QCOMPARE(joined, text);
    } else {
        QVERIFY(shown.startsWith(text.left(200)));
        QVERIFY(shown.endsWith(QStringLiteral("…")));
    }
}

void PlatformTest::dropDownShowsFifteenRowsAndScrolls()
{
    QWidget page;
    page.resize(300, 200);
    auto* list = new QComboBox(&page);
    // 41 entries against a limit of 15 leave 26 that can be reached only by scrolling.
    for (int i = 0; i < 41; ++i)
        list->addItem(QString::number(i));
    LimitDropDownRows(list, 15);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    list->showPopup();
    QAbstractItemView* view = list->view();
    // Keeps processing events until the popup is visible or the wait times out; its height means
    // nothing before that.
    QTRY_VERIFY(view->isVisible());
    const int rowHeight = view->sizeHintForRow(0);
    // One row of tolerance either way around 15. With rows of 20 pixels, 280 to 320 pass, while
    // showing all 41 rows would need 820.
    QVERIFY(view->viewport()->height() <= 16 * rowHeight);
    QVERIFY(view->viewport()->height() >= 14 * rowHeight);
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    list->hidePopup();
}

void PlatformTest::groupBoxTitleSitsOnItsFrame()
{
    QWidget page;
    auto* box = new QGroupBox(QStringLiteral("参数："), &page);
    box->setGeometry(10, 10, 200, 100);
    PutTitleOnFrame(box);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // QGroupBox keeps its initStyleOption protected, so the option is filled by hand with the
    // values that decide the layout.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    // Asks the style for the geometry instead of examining pixels; passing the box lets a style
    // set on it take part.
    const QRect frame =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The frame's top line runs through the title's height.
    QVERIFY2(frame.top() > label.top() && frame.top() < label.bottom(),
             qPrintable(QStringLiteral("frame top %1, label %2..%3")
                            .arg(frame.top())
                            .arg(label.top())
                            .arg(label.bottom())));
}

void PlatformTest::atomicWriteReplacesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/file.bin";
    // The first content is longer than the second, so a write that failed to drop the old tail
    // would read back as 100 bytes.
    QCOMPARE(WriteFileAtomically(path, QByteArray(100, 'a')), 0);
    QCOMPARE(WriteFileAtomically(path, "short"), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short"));
    // A temporary file left behind under a visible name would appear as a second entry.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"file.bin"});
}

void PlatformTest::atomicWriteIntoMissingFolderFails()
{
    QTemporaryDir dir;
    // The error number is the return value, and the missing folder is not created on the caller's
    // behalf.
    QCOMPARE(WriteFileAtomically(dir.path() + "/missing/file.bin", "x"), ENOENT);
}

QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
