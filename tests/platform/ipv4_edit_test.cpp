/*
 * Drives a four-field address box through direct text, synthetic keys, pastes and input-method
 * commits, then compares what it shows or reports as a 32-bit address with the expected value. The
 * first field is the highest byte of that address. Tests that rely on the clipboard or on keyboard
 * focus start with ReadyToType; the others work on the fields directly. Every data row builds its
 * own box, so the clipboard is what could carry over between rows, and ReadyToType overwrites it.
 */
#include "platform/ipv4_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

namespace {

// Shows the box emptied, with the clipboard holding `clipboard` and the first field focused:
// false when the window never became active.
bool ReadyToType(Ipv4AddressEdit& edit, const QString& clipboard)
{
    QGuiApplication::clipboard()->setText(clipboard);
    edit.show();
    // A widget gets keyboard focus only in an active window. Without this wait,
    // QApplication::focusWidget() could still be null when the first key is sent.
    if (!QTest::qWaitForWindowActive(&edit))
        return false;
    edit.clear();
    edit.field(0)->setFocus();
    return true;
}

} // namespace

class Ipv4EditTest : public QObject {
    Q_OBJECT

private slots:
    void addressBoxCountsBlankFieldsAsZero_data();
    void addressBoxCountsBlankFieldsAsZero();
    void addressBoxRejectsOctetsAbove255();
    void addressBoxTakesKeystrokesLikeADesktopBox_data();
    void addressBoxTakesKeystrokesLikeADesktopBox();
    void addressBoxShowsWhatItStores_data();
    void addressBoxShowsWhatItStores();
};

void Ipv4EditTest::addressBoxCountsBlankFieldsAsZero_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<uint>("address");
    QTest::newRow("all blank") << QStringList{"", "", "", ""} << 0u;
    // 192 is 0xC0 and lands in the top byte; the three blank fields each add a zero byte, giving
    // 0xC0000000.
    QTest::newRow("first only") << QStringList{"192", "", "", ""} << 0xC0000000u;
    QTest::newRow("full") << QStringList{"127", "0", "0", "1"} << 0x7F000001u;
    QTest::newRow("last only") << QStringList{"", "", "", "255"} << 0x000000FFu;
}

void Ipv4EditTest::addressBoxCountsBlankFieldsAsZero()
{
    QFETCH(QStringList, fields);
    QFETCH(uint, address);
    Ipv4AddressEdit edit;
    for (int i = 0; i < 4; ++i)
        edit.field(i)->setText(fields[i]);
    QCOMPARE(edit.address(), address);
}

void Ipv4EditTest::addressBoxRejectsOctetsAbove255()
{
    Ipv4AddressEdit edit;
    edit.show();
    edit.clear();
    // 2 and 5 are accepted, but 6 would make 256, so that key is dropped and 25 remains.
    QTest::keyClicks(edit.field(1), "256");
    QCOMPARE(edit.field(1)->text(), QString("25"));
    edit.setAddress(0x0A000102u);
    QCOMPARE(edit.field(0)->text(), QString("10"));
    QCOMPARE(edit.field(3)->text(), QString("2"));
}

void Ipv4EditTest::addressBoxTakesKeystrokesLikeADesktopBox_data()
{
    // Keys: '<' Left, '>' Right, 'v' Ctrl+V with the clipboard text; anything else is typed.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("stored");
    // The dots after 192 and 168 must not skip a field, while the one after the short 1 has to
    // move on.
    QTest::newRow("dots after full fields are absorbed") << "192.168.1.20"
                                                         << ""
                                                         << "192.168.1.20";
    QTest::newRow("short fields") << "10.0.0.1"
                                  << ""
                                  << "10.0.0.1";
    QTest::newRow("full fields only") << "255255255255"
                                      << ""
                                      << "255.255.255.255";
    QTest::newRow("a digit after a full field goes on") << "1234"
                                                        << ""
                                                        << "123.4.0.0";
    // The first dot belongs to the full 123. The second meets an empty field and does nothing, so
    // 4 still goes into the second field.
    QTest::newRow("only one dot is absorbed, an empty field takes none") << "123..4"
                                                                         << ""
                                                                         << "123.4.0.0";
    QTest::newRow("dot in the last field is ignored") << "1.2.3.4.5"
                                                      << ""
                                                      << "1.2.3.45";
    // After 2, the first Right enters the empty third field and the next one leaves it, so 3 lands
    // in the last field.
    QTest::newRow("right at a field's end moves on, also across an empty one") << "19>2>>3"
                                                                               << ""
                                                                               << "19.2.0.3";
    // The first Left steps in front of the 2, the second crosses to the end of the first field,
    // and 3 then turns 1 into 13.
    QTest::newRow("left at a field's start moves back") << "1.2<<3"
                                                        << ""
                                                        << "13.2.0.0";
    QTest::newRow("left inside a field stays") << "12<3"
                                               << ""
                                               << "132.0.0.0";
    QTest::newRow("paste of a whole address") << "v"
                                              << " 192.168.10.200 "
                                              << "192.168.10.200";
    // A whole address replaces all four fields wherever the cursor is: the 7 already typed gives
    // way to 10.
    QTest::newRow("paste into a later field fills all") << "7.v"
                                                        << "10.1.2.3"
                                                        << "10.1.2.3";
    // One octet out of range refuses the whole paste; the valid 1.1.1 part is not kept either.
    QTest::newRow("paste of a bad address is refused") << "v"
                                                       << "300.1.1.1"
                                                       << "0.0.0.0";
    QTest::newRow("paste of digits stays in the field") << "v"
                                                        << "42"
                                                        << "42.0.0.0";
}

void Ipv4EditTest::addressBoxTakesKeystrokesLikeADesktopBox()
{
    QFETCH(QString, keys);
    QFETCH(QString, clipboard);
    QFETCH(QString, stored);
    Ipv4AddressEdit edit;
    QVERIFY(ReadyToType(edit, clipboard));
    for (const QChar key : keys) {
        // Focus is looked up again for every key, because the previous one may have moved it to
        // another field. Sending all keys to one field would bypass the moves under test.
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
    // The address is turned back into dotted text from its highest byte down, so a digit that
    // landed in the wrong field shows up in the comparison.
    const std::uint32_t a = edit.address();
    QCOMPARE(QStringLiteral("%1.%2.%3.%4")
                 .arg(a >> 24)
                 .arg((a >> 16) & 0xFF)
                 .arg((a >> 8) & 0xFF)
                 .arg(a & 0xFF),
             stored);
}

void Ipv4EditTest::addressBoxShowsWhatItStores_data()
{
    // What an input method commits into the first field, or 'v' and the clipboard's text.
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("address");
    QTest::newRow("full-width digits")
        << QStringLiteral("１９２") << QString() << QStringLiteral("192") << 0xC0000000u;
    // A commit arrives as one string and is refused as a whole, leaving the field blank, unlike
    // typed 256, which keeps its first two digits.
    QTest::newRow("full-width above 255")
        << QStringLiteral("３００") << QString() << QString() << 0u;
    // Unicode counts these as decimal digits too, so a general digit test such as QChar::isDigit
    // would let them in; only the full-width forms are converted.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢") << QString() << QString() << 0u;
    QTest::newRow("full-width paste")
        << QStringLiteral("v") << QStringLiteral("１９２．１６８。１．２") << QStringLiteral("192")
        << 0xC0A80102u;
}

void Ipv4EditTest::addressBoxShowsWhatItStores()
{
    QFETCH(QString, committed);
    QFETCH(QString, clipboard);
    QFETCH(QString, shown);
    QFETCH(uint, address);
    Ipv4AddressEdit edit;
    QVERIFY(ReadyToType(edit, clipboard));
    if (committed == QLatin1String("v")) {
        QTest::keyClick(edit.field(0), Qt::Key_V, Qt::ControlModifier);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(committed);
        // An input method delivers its text without key presses, so this path needs its own check.
        // sendEvent returns after delivery, which lets the event live on the stack and the result
        // be read at once.
        QApplication::sendEvent(edit.field(0), &commit);
    }
    // Text and address are both compared, so a field cannot display one thing while the box stores
    // another.
    QCOMPARE(edit.field(0)->text(), shown);
    QCOMPARE(edit.address(), address);
}

// Widgets, focus and the clipboard need a full QApplication, which QTEST_MAIN creates; the guiless
// variant would not do.
QTEST_MAIN(Ipv4EditTest)
#include "ipv4_edit_test.moc"
