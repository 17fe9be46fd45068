// Decoded bytes to result text: the code page of the fixed entries, character-boundary cuts
// and the assembled result text in each output encoding.
#include "pages/decode/result_text.h"
#include "platform/gbk.h"
#include "tests/common/test_seed.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(CharacterBoundary, CutsNeverSplitACharacter)
{
    const QByteArray gbk = "a\xD6\xD0\xCE\xC4"
                           "b"; // a中文b
    const struct {
        qsizetype limit;
        qsizetype gbkLength;
    } gbkCases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {99, 6}};
    for (const auto& c : gbkCases)
        EXPECT_EQ(GbkPrefixLength(gbk, c.limit), c.gbkLength) << "limit " << c.limit;

    const QByteArray utf8 = "a\xE4\xB8\xAD\xF0\x9F\x98\x80"
                            "b"; // a中😀b
    const struct {
        qsizetype limit;
        qsizetype utf8Length;
    } utf8Cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 4}, {7, 4}, {8, 8}, {9, 9}, {99, 9}};
    for (const auto& c : utf8Cases)
        EXPECT_EQ(Utf8PrefixLength(utf8, c.limit), c.utf8Length) << "limit " << c.limit;
}

// Records are large; they live on the heap.
std::unique_ptr<DecodeResult[]> Records(const std::vector<QByteArray>& data)
{
    auto records = std::make_unique<DecodeResult[]>(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::memset(&records[i], 0, sizeof(DecodeResult));
        records[i].symbolType = DECODE_SYMBOL_QR;
        records[i].dataLength = static_cast<std::int32_t>(data[i].size());
        std::memcpy(records[i].data, data[i].constData(), data[i].size());
    }
    return records;
}

QString Text(const std::vector<QByteArray>& data, int encoding)
{
    const auto records = Records(data);
    return BuildResultText(records.get(), static_cast<int>(data.size()), encoding);
}

TEST(ResultText, NumbersEachRecordUnderItsHeading)
{
    EXPECT_EQ(Text({"one", "two"}, kOutputUtf8Ansi),
              QStringLiteral("解码信息 1 :\r\none\r\n解码信息 2 :\r\ntwo\r\n"));
}

TEST(ResultText, EachEncodingReadsItsOwnBytes)
{
    const QByteArray gb2312 = "\xD6\xD0\xCE\xC4";       // 中文 as GB 2312
    const QByteArray utf8 = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文 as UTF-8
    const QString right = QStringLiteral("解码信息 1 :\r\n中文\r\n");
    const struct {
        const char* what;
        QByteArray data;
        int encoding;
        bool readsRight;
    } cases[] = {
        {"GB 2312 as it stands", gb2312, kOutputAsIs, true},
        {"GB 2312 taken as UTF-8", gb2312, kOutputUtf8Ansi, false},
        {"GB 2312 taken as UTF-8, OEM", gb2312, kOutputUtf8Oem, false},
        {"UTF-8 as it stands", utf8, kOutputAsIs, false},
        {"UTF-8 taken as UTF-8", utf8, kOutputUtf8Ansi, true},
        {"UTF-8 taken as UTF-8, OEM", utf8, kOutputUtf8Oem, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text({c.data}, c.encoding) == right, c.readsRight) << c.what;
}

// The UTF-8 entries show text in the GBK code page: what it lacks, and bytes that are no UTF-8,
// become '?'.
TEST(ResultText, Utf8EntriesShowWhatTheCodePageHolds)
{
    const struct {
        QByteArray utf8;
        QString shown;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\xE4\xB8\xAD\xE6\x96\x87", QStringLiteral("中文")},
        {"a\xE0\xB8\x81"
         "b",
         "a?b"},           // Thai, not in GBK
        {"x\xFFy", "x?y"}, // invalid UTF-8
    };
    for (const auto& c : cases)
        for (const int encoding : {kOutputUtf8Oem, kOutputUtf8Ansi})
            EXPECT_EQ(Text({c.utf8}, encoding),
                      QStringLiteral("解码信息 1 :\r\n") + c.shown + QStringLiteral("\r\n"))
                << c.utf8.toHex().constData();
}

TEST(ResultText, DataEndsAtItsFirstZeroByte)
{
    const QByteArray withZero("ab\0cd", 5);
    for (int encoding : {kOutputAsIs, kOutputUtf8Oem, kOutputUtf8Ansi})
        EXPECT_EQ(Text({withZero}, encoding), QStringLiteral("解码信息 1 :\r\nab\r\n"));
}

TEST(ResultText, LongRecordIsCutAtACharacterWithinItsStage)
{
    const QString heading = QStringLiteral("解码信息 1 :\r\n");
    // 2 + 2 x 600 GBK bytes: 510 whole characters fit the 1,023 bytes (1,022), the next not.
    const QByteArray gbk = "ab" + QByteArray("\xD6\xD0").repeated(600);
    EXPECT_EQ(Text({gbk}, kOutputAsIs), heading + "ab" + QString(510, QChar(0x4E2D)) + "\r\n");
    // 1 + 3 x 400 UTF-8 bytes: 340 characters end at byte 1,021, the next at 1,024.
    const QByteArray utf8 = "a" + QByteArray("\xE4\xB8\xAD").repeated(400);
    EXPECT_EQ(Text({utf8}, kOutputUtf8Ansi), heading + "a" + QString(340, QChar(0x4E2D)) + "\r\n");
    EXPECT_EQ(Text({QByteArray(3000, 'x')}, kOutputUtf8Oem), heading + QString(1023, 'x') + "\r\n");
}

TEST(ResultText, WholeTextIsCutAtACharacterWithinItsBuffer)
{
    // Eight long records of Chinese text: far beyond 2,047 bytes.
    const std::vector<QByteArray> data(8, "a" + QByteArray("\xD6\xD0").repeated(600));
    const auto records = Records(data);
    const QString shown = BuildResultText(records.get(), 8, kOutputAsIs);
    const QByteArray text = ToGbk(shown);
    EXPECT_LE(text.size(), kResultTextBytes - 1);
    EXPECT_GE(text.size(), kResultTextBytes - 3);
    EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(GbkPrefixLength(text, text.size()), text.size());
    EXPECT_FALSE(text.endsWith('\r'));
    EXPECT_TRUE(text.startsWith(ToGbk(QStringLiteral("解码信息 1 :\r\na中中"))));
    EXPECT_TRUE(text.contains(ToGbk(QStringLiteral("解码信息 2 :\r\na中"))));
}

// Random records of every length, mixing ASCII, GBK pairs, UTF-8 sequences and stray bytes:
// whatever the encoding, the text stays within its buffer; text converted from UTF-8 is valid
// GBK throughout, so no cut ever split one of its characters.
TEST(ResultText, RandomRecordsStayWithinTheBufferAndWholeCharacters)
{
    std::mt19937 random(TestSeed("ResultText.RandomRecords", 20261215));
    const QByteArray pieces[] = {"a",    "\xD6\xD0", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                 "\x80", "\xFF",     "\r\n",         QByteArray(1, '\0')};
    for (int round = 0; round < 60; ++round) {
        std::vector<QByteArray> data(1 + random() % 8);
        for (QByteArray& bytes : data) {
            const int length = static_cast<int>(random() % (DECODE_DATA_SKIP_LENGTH - 4));
            while (bytes.size() < length)
                bytes += pieces[random() % std::size(pieces)];
        }
        const int encoding = static_cast<int>(random() % 3);
        const auto records = Records(data);
        const QString shown =
            BuildResultText(records.get(), static_cast<int>(data.size()), encoding);
        const QByteArray text = ToGbk(shown);
        ASSERT_LE(text.size(), kResultTextBytes - 1) << "round " << round;
        if (encoding != kOutputAsIs) {
            EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter)) << "round " << round;
        }
        EXPECT_FALSE(text.endsWith('\r')) << "round " << round;
        EXPECT_TRUE(text.startsWith(ToGbk(QStringLiteral("解码信息 1 :\r\n"))))
            << "round " << round;
    }
}

} // namespace
