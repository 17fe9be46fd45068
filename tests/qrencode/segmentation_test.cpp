#include <gtest/gtest.h>

#include "qrencode/segmentation.h"
#include "test_hex.h"

namespace {

const std::string kZhong = "\xD6\xD0"; // GB 2312 "zhong"
const std::string kWen = "\xCE\xC4";   // GB 2312 "wen"

std::string Repeat(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

struct SegmentCase {
    const char* name;
    std::string input;
    int inputMode;
    std::string letters;
    std::int64_t estimate;
};

class Segmentation : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(Segmentation, LettersAndEstimate)
{
    const SegmentCase& c = GetParam();
    const auto values = MakeCharacterValues(Bytes(c.input), c.input.size(), c.inputMode);
    const std::string letters = AssignSegments(values, c.inputMode);
    EXPECT_EQ(letters, c.letters);
    EXPECT_EQ(EstimateBits(letters, values), c.estimate);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Segmentation,
    ::testing::Values(
        SegmentCase{"LetterA", "A", 0, "B", 28}, SegmentCase{"FiveDigits", "12345", 0, "BBBBB", 60},
        SegmentCase{"SixDigits", "123456", 0, "NNNNNN", 38},
        SegmentCase{"HelloWorld", "HELLO WORLD", 0, "AAAAAAAAAAA", 78},
        SegmentCase{"LowerCase", "hello", 0, "BBBBB", 60},
        SegmentCase{"TwoHanzi", kZhong + kWen, 5, "GG", 46},
        SegmentCase{"AbcTwoHanzi", "abc" + kZhong + kWen, 5, "BBBBB", 76},
        SegmentCase{"AlnumTwoHanzi", "ABCDEF" + kZhong + kWen, 5, "AAAAAAGG", 96},
        // Six Hanzi after a byte run join it; seven stay Hanzi.
        SegmentCase{"AbcSixHanzi", "abc" + Repeat(kZhong, 6), 5, "BBBBBBBBB", 140},
        SegmentCase{"AbcSevenHanzi", "abc" + Repeat(kZhong, 7), 5, "BBBGGGGGGG", 44 + 20 + 91},
        // A short Hanzi run after digits or at the start stays Hanzi.
        SegmentCase{"DigitsThenHanzi", "123456" + kZhong, 5, "NNNNNNG", 38 + 33},
        // In input mode 0 high bytes are bytes, never Hanzi.
        SegmentCase{"HighBytesMode0", kZhong + kWen, 0, "BBBB", 52},
        // Seven digits: two groups of three and a single digit.
        SegmentCase{"SevenDigits", "1234567", 0, "NNNNNNN", 18 + 24},
        // Five digits inside an alphanumeric run become part of it.
        SegmentCase{"DigitsJoinAlnum", "ABCDEF12345GH", 0, "AAAAAAAAAAAAA", 17 + 6 * 11 + 6},
        // Five digits between bytes become 'A' and then 'B' with them.
        SegmentCase{"DigitsBecomeBytes", "ab12345cd", 0, "BBBBBBBBB", 20 + 72},
        // Six digits between bytes stay numeric.
        SegmentCase{"SixDigitsBetweenBytes", "ab123456cd", 0, "BBNNNNNNBB", 20 + 16 + 38 + 20 + 16},
        // A lone lead byte swallows the ASCII byte after it: one two-byte value.
        SegmentCase{"LeadSwallowsAscii",
                    "\xB0"
                    "A12",
                    5, "BBB", 20 + 16 + 8 + 8},
        // A lead byte in the last position stands alone as one byte.
        SegmentCase{"TrailingLeadByte", kZhong + "\xB0", 5, "GB", 20 + 13 + 20 + 8},
        // Double-byte values outside the GB 2312 Hanzi rows are written as their two bytes.
        SegmentCase{"GbkOnlyCharacter", "\x81\x40", 5, "B", 36},
        SegmentCase{"LastHanziRowOfSymbols", "\xAA\xFE", 5, "G", 33},
        SegmentCase{"GapRowNotHanzi", "\xAB\xA1", 5, "B", 36},
        SegmentCase{"TrailBelowA1NotHanzi", "\xB0\xA0", 5, "B", 36}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Segmentation, CharacterValues)
{
    const std::string gb = "a" + kZhong + "\xB0";
    EXPECT_EQ(MakeCharacterValues(Bytes(gb), gb.size(), 5),
              (std::vector<std::uint16_t>{'a', 0xD6D0, 0xB0}));
    EXPECT_EQ(MakeCharacterValues(Bytes(gb), gb.size(), 0),
              (std::vector<std::uint16_t>{'a', 0xD6, 0xD0, 0xB0}));
    // Input modes other than 5 take one value per byte.
    EXPECT_EQ(MakeCharacterValues(Bytes(gb), gb.size(), 3).size(), 4u);
}

TEST(Segmentation, AlphanumericCharset)
{
    int count = 0;
    for (unsigned v = 0; v < 256; ++v)
        if (AlphanumericIndex(v) >= 0) {
            ++count;
            EXPECT_EQ(AlphanumericCharset[AlphanumericIndex(v)], char(v));
        }
    EXPECT_EQ(count, 45);
    EXPECT_EQ(AlphanumericIndex('a'), -1);
    EXPECT_EQ(AlphanumericIndex(0xC1), -1);
    EXPECT_EQ(AlphanumericIndex(0x141), -1);
}

} // namespace
