/*
 * Checks the helpers that measure, encode and decode GBK, list the characters it cannot hold, and
 * turn line breaks into CR LF. Qt Test runs a slot once for each row added by its namesake ending
 * in _data, and the slot fetches the columns by name and type, so both halves must change
 * together. The tests share no state.
 */
#include "platform/gbk.h"

#include <QTest>

class GbkTest : public QObject {
    Q_OBJECT

private slots:
    void gbkCountsBytesAsTheChineseDesktopDoes_data();
    void gbkCountsBytesAsTheChineseDesktopDoes();
    void gbkRoundTripsChineseText();
    void gbkNamesTheCharactersItLacks_data();
    void gbkNamesTheCharactersItLacks();
    void lineBreaksBecomeCrLf_data();
    void lineBreaksBecomeCrLf();
};

void GbkTest::gbkCountsBytesAsTheChineseDesktopDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("ascii") << "HELLO" << 5;
    QTest::newRow("chinese") << "二维码" << 6;
    QTest::newRow("mixed") << "QR码\r\n" << 6;
    QTest::newRow("empty") << "" << 0;
}

void GbkTest::gbkCountsBytesAsTheChineseDesktopDoes()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(GbkLength(text), bytes);
}

void GbkTest::gbkRoundTripsChineseText()
{
    const QString text = QStringLiteral("岚穹--二维码工具");
    const QByteArray bytes = ToGbk(text);
    // A round trip alone would also pass if both directions used the same wrong encoding, so the
    // first character's two bytes are pinned too.
    QCOMPARE(bytes.left(2), QByteArray::fromHex("E1B0")); // 岚 in GBK
    QCOMPARE(FromGbk(bytes), text);
}

void GbkTest::gbkNamesTheCharactersItLacks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outside");
    QTest::addColumn<int>("questionMarks"); // in the GBK bytes
    QTest::newRow("all GBK") << QStringLiteral("二维码 QR? 123\r\n") << "" << 1;
    // An emoji is listed once but replaced at every occurrence, by one question mark although it
    // takes two UTF-16 units: 😀, 😀 and 🎉 give 3.
    QTest::newRow("emoji, once each, in order")
        << QStringLiteral("a😀b😀c🎉") << QStringLiteral("😀🎉") << 3;
    QTest::newRow("Hangul and Thai")
        << QStringLiteral("한국ไทย中") << QStringLiteral("한국ไทย") << 5;
    QTest::newRow("lone surrogate, dropped")
        << QString(QChar(0xD800)) << QString(QChar(0xD800)) << 0;
}

void GbkTest::gbkNamesTheCharactersItLacks()
{
    QFETCH(QString, text);
    QFETCH(QString, outside);
    QFETCH(int, questionMarks);
    QCOMPARE(CharactersOutsideGbk(text), outside);
    // The second byte of a GBK pair starts at 0x40, so counting 0x3F never hits half a character.
    QCOMPARE(int(ToGbk(text).count('?')), questionMarks);
}

void GbkTest::lineBreaksBecomeCrLf_data()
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

void GbkTest::lineBreaksBecomeCrLf()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(WithCrLf(in), out);
}

QTEST_GUILESS_MAIN(GbkTest)
#include "gbk_test.moc"
