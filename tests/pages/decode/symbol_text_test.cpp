// The one reading of a code's bytes: the order of guesses, ECI designators part by part, the
// hints of Kanji and Hanzi mode, the fixed readings, and what counts as text that cannot be read.
#include "pages/decode/core/symbol_text.h"

#include <QStringEncoder>

#include <cstring>

#include <gtest/gtest.h>

namespace {

QByteArray Encoded(const QString& text, const char* encoding)
{
    return QStringEncoder(encoding).encode(text);
}

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex().toStdString();
}

TEST(SymbolText, AutoReadingGuessesInOrderWithoutHints)
{
    const struct {
        QByteArray bytes;
        QString text;
        const char* encoding;
    } cases[] = {
        {"plain", "plain", "utf-8"},
        {"", "", "utf-8"},
        {QStringLiteral("你好").toUtf8(), QStringLiteral("你好"), "utf-8"},
        {Encoded(QStringLiteral("こんにちは"), "Shift_JIS"), QStringLiteral("こんにちは"),
         "shift_jis"},
        {Encoded(QStringLiteral("中文"), "GBK"), QStringLiteral("中文"), "gb18030"},
        // Kanji alone pass for GB 18030, which comes first.
        {Encoded(QStringLiteral("日本"), "Shift_JIS"), QStringLiteral("擔杮"), "gb18030"},
        // Half-width katakana are no kana to the guess; as GB 18030 these are not valid.
        {QByteArray::fromHex("b1b2b3"), QStringLiteral("ｱｲｳ"), "shift_jis"},
        {QByteArray::fromHex("636166e9"), QStringLiteral("café"), "iso-8859-1"},
    };
    for (const auto& c : cases) {
        const SymbolText read = ReadSymbolText(c.bytes, TextReading::Auto);
        EXPECT_EQ(read.text, c.text) << Hex(c.bytes);
        EXPECT_EQ(read.encoding, c.encoding) << Hex(c.bytes);
        EXPECT_TRUE(read.readable) << Hex(c.bytes);
    }
}

TEST(SymbolText, DesignatorsReadEachPartInItsSet)
{
    const QByteArray latin1 = QByteArray::fromHex("c0c9");    // ÀÉ; alone, GBK "廓"
    const QByteArray kanji = QByteArray::fromHex("93fa967b"); // 日本 in Shift JIS
    const QByteArray utf8 = QStringLiteral("é").toUtf8();
    const struct {
        const char* what;
        QByteArray bytes;
        std::vector<DecodeEciSwitch> switches;
        QString text;
        const char* encoding;
    } cases[] = {
        {"one designator", latin1, {{0, 3}}, QStringLiteral("ÀÉ"), "iso-8859-1"},
        {"two designators",
         latin1 + kanji,
         {{0, 3}, {2, 20}},
         QStringLiteral("ÀÉ日本"),
         "iso-8859-1+shift_jis"},
        {"latin-1 then utf-8",
         QByteArray::fromHex("e9") + utf8,
         {{0, 3}, {1, 26}},
         QStringLiteral("éé"),
         "iso-8859-1+utf-8"},
        {"same set twice", latin1 + latin1, {{0, 3}, {2, 3}}, QStringLiteral("ÀÉÀÉ"), "iso-8859-1"},
        // Bytes before the first designator are guessed; ASCII names no set of its own.
        {"ascii before", "ab" + kanji, {{2, 20}}, QStringLiteral("ab日本"), "shift_jis"},
        {"guessed before",
         Encoded(QStringLiteral("中"), "GBK") + latin1,
         {{2, 3}},
         QStringLiteral("中ÀÉ"),
         "gb18030+iso-8859-1"},
        // A designator the bytes do not fit, or one not known: that part is guessed.
        {"bytes unfit for utf-8",
         Encoded(QStringLiteral("中文"), "GBK"),
         {{0, 26}},
         QStringLiteral("中文"),
         "gb18030"},
        {"unknown designator",
         Encoded(QStringLiteral("中文"), "GBK"),
         {{0, 899}},
         QStringLiteral("中文"),
         "gb18030"},
        {"designator at the end", "abc", {{3, 20}}, "abc", "utf-8"},
        {"offset past the end", "abc", {{9, 20}}, "abc", "utf-8"},
    };
    for (const auto& c : cases) {
        const SymbolText read = ReadSymbolText(c.bytes, TextReading::Auto, {c.switches, 0});
        EXPECT_EQ(read.text, c.text) << c.what;
        EXPECT_EQ(read.encoding, c.encoding) << c.what;
    }
}

TEST(SymbolText, KanjiAndHanziModeTellTheSet)
{
    const QByteArray kanji = Encoded(QStringLiteral("日本語"), "Shift_JIS");
    // "谁" in GB 2312 is CB AD, which is also valid UTF-8.
    const QByteArray hanzi = Encoded(QStringLiteral("谁"), "GBK");
    EXPECT_EQ(ReadSymbolText(kanji, TextReading::Auto, {{}, DECODE_TEXT_KANJI}).text,
              QStringLiteral("日本語"));
    EXPECT_EQ(ReadSymbolText(hanzi, TextReading::Auto, {{}, DECODE_TEXT_HANZI}).text,
              QStringLiteral("谁"));
    EXPECT_EQ(ReadSymbolText(hanzi, TextReading::Auto).text, QString::fromUtf8(hanzi));
    // Both modes in one code tell nothing; the guesses decide.
    EXPECT_EQ(ReadSymbolText(kanji, TextReading::Auto, {{}, DECODE_TEXT_KANJI | DECODE_TEXT_HANZI})
                  .encoding,
              "gb18030");
    // A designator still comes first.
    EXPECT_EQ(ReadSymbolText(QByteArray::fromHex("c0c9"), TextReading::Auto,
                             {{{0, 3}}, DECODE_TEXT_HANZI})
                  .text,
              QStringLiteral("ÀÉ"));
}

TEST(SymbolText, FixedReadingsIgnoreHintsAndMarkWhatTheyCannotRead)
{
    const QByteArray gbk = Encoded(QStringLiteral("中文"), "GBK");
    const CharsetHints hints{{{0, 26}}, DECODE_TEXT_KANJI};
    EXPECT_EQ(ReadSymbolText(gbk, TextReading::Gbk, hints).text, QStringLiteral("中文"));
    const SymbolText asUtf8 = ReadSymbolText(gbk, TextReading::Utf8, hints);
    EXPECT_TRUE(asUtf8.text.contains(QChar::ReplacementCharacter));
    EXPECT_FALSE(asUtf8.readable);
    EXPECT_EQ(ReadSymbolText(QByteArray::fromHex("82b1"), TextReading::ShiftJis).text,
              QStringLiteral("こ"));
    EXPECT_EQ(ReadSymbolText(gbk, TextReading::Latin1).text, QString::fromLatin1(gbk));
    EXPECT_EQ(ReadSymbolText(gbk, TextReading::Hex).text, "d6d0cec4");
    EXPECT_EQ(ReadSymbolText(gbk, TextReading::Hex).encoding, "hex");
}

TEST(SymbolText, TextWithControlCharactersCannotBeReadAndShowsItsBytes)
{
    const struct {
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {"line one\r\nline two\tend\f", true},
        {"]C1"
         "01\x1d"
         "12",
         true}, // GS1 data with its separator
        {"[)>\x1e"
         "06\x1dP1\x1e\x04",
         true},                                       // a data format's envelope
        {QByteArray("a\0b", 3), false},               // a zero byte
        {"esc\x1b[0m", false},                        // a terminal's escape
        {"del\x7f", false},                           //
        {QByteArray::fromHex("80ff0041c328"), false}, // read as ISO-8859-1: C1 controls
        {QStringLiteral("\uFFFD").toUtf8(), false},   // a replacement character as sent
    };
    for (const auto& c : cases) {
        const SymbolText read = ReadSymbolText(c.bytes, TextReading::Auto);
        EXPECT_EQ(read.readable, c.readable) << Hex(c.bytes);
        EXPECT_EQ(ShownText(read, c.bytes),
                  c.readable ? read.text : QString::fromLatin1(c.bytes.toHex()))
            << Hex(c.bytes);
    }
}

TEST(SymbolText, RecordIsReadWholeWithItsHints)
{
    DecodeResult record{};
    const QByteArray bytes = QByteArray::fromHex("c0c9") + QByteArray(1, '\0') + "x";
    record.dataLength = int(bytes.size());
    std::memcpy(record.data, bytes.constData(), std::size_t(bytes.size()));
    record.eciSwitchCount = 1;
    record.eciSwitches[0] = {0, 3};
    const SymbolText read = ReadRecordText(record, TextReading::Auto);
    EXPECT_EQ(read.text, QString::fromLatin1(bytes)) << "the zero byte too";
    EXPECT_FALSE(read.readable);
    // A count beyond the array is not trusted.
    record.eciSwitchCount = 1000;
    EXPECT_EQ(CharsetHintsOf(record).eciSwitches.size(), std::size_t(DECODE_MAX_ECI_SWITCHES));
}

} // namespace
