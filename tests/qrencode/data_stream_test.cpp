#include <gtest/gtest.h>

#include "qrencode/core/qr_tables.h"
#include "qrencode/data_stream.h"
#include "qrencode/segmentation.h"
#include "qrencode/version_choice.h"
#include "test_hex.h"

namespace {

struct StreamCase {
    const char* name;
    std::string input;
    int inputMode;
    int version;
    int level;
    const char* codewords;
};

class DataStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DataStream, CodewordsOfAutomaticChoice)
{
    const StreamCase& c = GetParam();
    const auto values = MakeCharacterValues(Bytes(c.input), c.input.size(), c.inputMode);
    const std::string letters = AssignSegments(values, c.inputMode);
    const VersionChoice choice = ChooseVersionAndLevel(EstimateBits(letters, values), 0, 0);
    EXPECT_EQ(choice.version, c.version);
    EXPECT_EQ(choice.level, c.level);
    EXPECT_EQ(ToHex(WriteDataCodewords(letters, values, choice.version, choice.level)),
              c.codewords);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, DataStream,
    ::testing::Values(
        StreamCase{"Digits", "01234567", 0, 1, 4, "10 20 0C 56 61 80 EC 11 EC"},
        StreamCase{"HelloWorld", "HELLO WORLD", 0, 1, 3, "20 5B 0B 78 D1 72 DC 4D 43 40 EC 11 EC"},
        StreamCase{"LetterA", "A", 0, 1, 4, "40 14 10 EC 11 EC 11 EC 11"},
        // Seven digits: two groups of three in 10 bits each and the last digit in 4 bits.
        StreamCase{"SevenDigits", "1234567", 0, 1, 4, "10 1C 7B 72 1C 00 EC 11 EC"},
        StreamCase{"TwoHanzi", "\xD6\xD0\xCE\xC4", 5, 1, 4, "D1 02 91 7B C8 C0 EC 11 EC"},
        StreamCase{"AbcTwoHanzi", "abc\xD6\xD0\xCE\xC4", 5, 1, 3,
                   "40 76 16 26 3D 6D 0C EC 40 EC 11 EC 11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataStream, HanziValues)
{
    EXPECT_EQ(HanziValue(0xD6D0), 4655u);
    EXPECT_EQ(HanziValue(0xCEC4), 3875u);
    EXPECT_EQ(HanziValue(0xA1A1), 0u);
    EXPECT_EQ(HanziValue(0xAAFE), 9u * 0x60 + 0x5D);
    EXPECT_EQ(HanziValue(0xB0A1), 10u * 0x60);
    EXPECT_EQ(HanziValue(0xFAFE), 0x54u * 0x60 + 0x5D);
}

TEST(DataStream, CountIndicatorWidthsChangeAtVersions10And27)
{
    struct Row {
        char letter;
        int widths[3];
    };
    const Row rows[] = {
        {'N', {10, 12, 14}}, {'A', {9, 11, 13}}, {'B', {8, 16, 16}}, {'G', {8, 10, 12}}};
    for (const Row& row : rows) {
        EXPECT_EQ(CountIndicatorBits(row.letter, 9), row.widths[0]) << row.letter;
        EXPECT_EQ(CountIndicatorBits(row.letter, 10), row.widths[1]) << row.letter;
        EXPECT_EQ(CountIndicatorBits(row.letter, 26), row.widths[1]) << row.letter;
        EXPECT_EQ(CountIndicatorBits(row.letter, 27), row.widths[2]) << row.letter;
    }
}

TEST(DataStream, ExactlyFullSymbolHasNoTerminatorOrPadding)
{
    // Version 40-L holds 2956 codewords = 23 648 bits = 18 header bits + 2363 groups of three
    // digits in 10 bits: 7089 digits fill it exactly.
    std::string digits(7089, '7');
    const auto values = MakeCharacterValues(Bytes(digits), digits.size(), 0);
    const std::string letters = AssignSegments(values, 0);
    const auto codewords = WriteDataCodewords(letters, values, 40, 1);
    ASSERT_EQ(codewords.size(), 2956u);
    // Mode 0001, count 7089 in 14 bits: 0001 01101110110001 -> 16 EC ...
    EXPECT_EQ(codewords[0], 0x16);
    EXPECT_EQ(codewords[1], 0xEC);
    // The last group (777) ends the stream: no terminator, no pad codeword.
    EXPECT_EQ(codewords.back(), 777 & 0xFF);
}

TEST(DataStream, VersionClassChangesTheHeader)
{
    // The same six digits at versions 9, 10 and 27: the count grows from 10 to 12 to 14 bits.
    const std::string digits = "123456";
    const auto values = MakeCharacterValues(Bytes(digits), digits.size(), 0);
    const std::string letters = AssignSegments(values, 0);
    EXPECT_EQ(ToHex(WriteDataCodewords(letters, values, 9, 1)).substr(0, 11), "10 18 7B 72");
    EXPECT_EQ(ToHex(WriteDataCodewords(letters, values, 10, 1)).substr(0, 11), "10 06 1E DC");
    EXPECT_EQ(ToHex(WriteDataCodewords(letters, values, 27, 1)).substr(0, 11), "10 01 87 B7");
}

TEST(DataStream, EciDesignatorHeadsTheSegments)
{
    // "é" in UTF-8 at 1-L: ECI 0111 + 00011010, then byte mode 0100, count 00000010, the two
    // bytes, the terminator and the first pad codeword.
    const std::string text = "\xC3\xA9";
    const auto values = MakeCharacterValues(Bytes(text), text.size(), 26);
    const std::string letters = AssignSegments(values, 26);
    EXPECT_EQ(ToHex(WriteDataCodewords(letters, values, 1, 1, 26)).substr(0, 20),
              "71 A4 02 C3 A9 00 EC");
    // Without a designator the same bytes start with the byte mode.
    EXPECT_EQ(ToHex(WriteDataCodewords(letters, values, 1, 1)).substr(0, 8), "40 2C 3A");
}

TEST(BitStream, AppendsMostSignificantFirstAcrossBytes)
{
    BitStream bits;
    bits.Append(0b101, 3);
    bits.Append(0x1FF, 9);
    bits.Append(0, 0);
    bits.Append(0xDEADBEEF, 32);
    EXPECT_EQ(bits.BitLength(), 44u);
    EXPECT_EQ(ToHex(bits.Bytes()), "BF FD EA DB EE F0");
}

} // namespace
