// The segment parser on its own: count indicator widths of the three version classes, the end
// of the data without a terminator, and the structured-append header.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/segment_parser.h"
#include "qrencode/data_stream.h"
#include "tests/decode/gray_image.h"

namespace {

struct ParserCase {
    const char* name;
    int version;
    std::vector<std::pair<unsigned, int>> fields; // (value, bits), in order
    const char* expectedHex;                      // nullptr: unreadable
};

std::vector<std::uint8_t> Pack(const std::vector<std::pair<unsigned, int>>& fields)
{
    BitStream bits;
    for (const auto& [value, width] : fields)
        bits.Append(value, width);
    return bits.Bytes();
}

class SegmentParser : public testing::TestWithParam<ParserCase> {};

TEST_P(SegmentParser, ReadsTheBytesOfEachMode)
{
    const ParserCase& c = GetParam();
    ParsedSymbolData out;
    const bool readable = ParseSegments(Pack(c.fields), c.version, out);
    if (!c.expectedHex) {
        EXPECT_FALSE(readable);
        return;
    }
    ASSERT_TRUE(readable);
    EXPECT_EQ(Hex(out.bytes), c.expectedHex);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SegmentParser,
    testing::Values(
        // Kanji counts are 8, 10 and 12 bits wide; one character 0x935F.
        ParserCase{"kanji_class1", 9, {{0x8, 4}, {1, 8}, {3487, 13}}, "935F"},
        ParserCase{"kanji_class2", 10, {{0x8, 4}, {1, 10}, {3487, 13}}, "935F"},
        ParserCase{"kanji_class3", 27, {{0x8, 4}, {1, 12}, {3487, 13}}, "935F"},
        // Upper Shift JIS range: 0xE4AA.
        ParserCase{"kanji_upper_range", 1, {{0x8, 4}, {1, 8}, {6826, 13}}, "E4AA"},
        // Hanzi: subset 4 bits, count 8 / 10 / 12; both lead-byte ranges (A1.. and B0..).
        ParserCase{
            "hanzi_class2", 26, {{0xD, 4}, {1, 4}, {2, 10}, {4655, 13}, {0, 13}}, "D6D0A1A1"},
        ParserCase{"hanzi_class3", 40, {{0xD, 4}, {1, 4}, {1, 12}, {958, 13}}, "AAFF"},
        // A remainder of 95 would need a second byte of 0x100.
        ParserCase{"hanzi_second_byte_overflow", 1, {{0xD, 4}, {1, 4}, {1, 8}, {959, 13}}, nullptr},
        ParserCase{"numeric_class3", 27, {{0x1, 4}, {2, 14}, {42, 7}}, "3432"},
        ParserCase{"alphanumeric_class2", 10, {{0x2, 4}, {1, 11}, {44, 6}}, "3A"},
        ParserCase{"byte_class2", 10, {{0x4, 4}, {2, 16}, {0x00, 8}, {0xFF, 8}}, "00FF"},
        // Fewer than four bits left: the data ends without a terminator.
        ParserCase{"no_room_for_terminator", 1, {{0x4, 4}, {1, 8}, {0x41, 8}, {0, 4}}, "41"},
        ParserCase{
            "terminator_then_garbage", 1, {{0x4, 4}, {1, 8}, {0x41, 8}, {0, 4}, {0x6, 4}}, "41"},
        ParserCase{"alphanumeric_pair_out_of_range", 1, {{0x2, 4}, {2, 9}, {2025, 11}}, nullptr},
        ParserCase{"alphanumeric_single_out_of_range", 1, {{0x2, 4}, {1, 9}, {45, 6}}, nullptr},
        ParserCase{"count_cut_short", 1, {{0x1, 4}, {1, 3}}, nullptr}),
    [](const testing::TestParamInfo<ParserCase>& info) { return std::string(info.param.name); });

// The first ECI designator's value, whatever its length; the designator adds no bytes.
struct EciCase {
    const char* name;
    std::vector<std::pair<unsigned, int>> fields; // (value, bits), in order
    int eci;                                      // -1: none
};

class SegmentParserEci : public testing::TestWithParam<EciCase> {};

TEST_P(SegmentParserEci, ReportsTheFirstDesignator)
{
    const EciCase& c = GetParam();
    ParsedSymbolData out;
    ASSERT_TRUE(ParseSegments(Pack(c.fields), 1, out));
    EXPECT_EQ(out.eci, c.eci);
    EXPECT_EQ(out.bytes, "A");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SegmentParserEci,
    testing::Values(
        EciCase{"none", {{0x4, 4}, {1, 8}, {'A', 8}}, -1},
        EciCase{"one_byte_latin1", {{0x7, 4}, {3, 8}, {0x4, 4}, {1, 8}, {'A', 8}}, 3},
        EciCase{"one_byte_largest", {{0x7, 4}, {127, 8}, {0x4, 4}, {1, 8}, {'A', 8}}, 127},
        // Two bytes: 10 and 14 bits of value; three bytes: 110 and 21 bits.
        EciCase{"two_bytes", {{0x7, 4}, {0x8000 | 899, 16}, {0x4, 4}, {1, 8}, {'A', 8}}, 899},
        EciCase{"two_bytes_largest", {{0x7, 4}, {0xBFFF, 16}, {0x4, 4}, {1, 8}, {'A', 8}}, 16383},
        EciCase{
            "three_bytes", {{0x7, 4}, {0xC00000 | 20000, 24}, {0x4, 4}, {1, 8}, {'A', 8}}, 20000},
        EciCase{"three_bytes_largest",
                {{0x7, 4}, {0xDFFFFF, 24}, {0x4, 4}, {1, 8}, {'A', 8}},
                0x1FFFFF},
        // Later designators change the character set of the data after them only.
        EciCase{
            "first_of_two", {{0x7, 4}, {20, 8}, {0x7, 4}, {26, 8}, {0x4, 4}, {1, 8}, {'A', 8}}, 20},
        EciCase{"after_the_data", {{0x4, 4}, {1, 8}, {'A', 8}, {0x7, 4}, {26, 8}}, 26},
        EciCase{"after_a_group_header",
                {{0x3, 4},
                 {0, 4},
                 {1, 4},
                 {0x41, 8},
                 {0x7, 4},
                 {0x8000 | 200, 16},
                 {0x4, 4},
                 {1, 8},
                 {'A', 8}},
                200}),
    [](const testing::TestParamInfo<EciCase>& info) { return std::string(info.param.name); });

// Every designator with the offset at which it takes effect, and the double-byte modes held.
TEST(SegmentParserEciSwitches, KeepsEachDesignatorWhereItTakesEffect)
{
    using Switches = std::vector<std::pair<std::size_t, int>>;
    const auto switches = [](const ParsedSymbolData& data) {
        Switches out;
        for (const auto& change : data.eciSwitches)
            out.emplace_back(change.offset, change.eci);
        return out;
    };
    ParsedSymbolData out;
    // ECI 3, "A", ECI 26, "BC", Kanji 0x935F.
    ASSERT_TRUE(ParseSegments(Pack({{0x7, 4},
                                    {3, 8},
                                    {0x4, 4},
                                    {1, 8},
                                    {'A', 8},
                                    {0x7, 4},
                                    {26, 8},
                                    {0x4, 4},
                                    {2, 8},
                                    {'B', 8},
                                    {'C', 8},
                                    {0x8, 4},
                                    {1, 8},
                                    {3487, 13}}),
                              1, out));
    EXPECT_EQ(switches(out), (Switches{{0, 3}, {1, 26}}));
    EXPECT_TRUE(out.kanjiText);
    EXPECT_FALSE(out.hanziText);

    // Two designators in a row: the second holds.
    ASSERT_TRUE(ParseSegments(
        Pack({{0x7, 4}, {20, 8}, {0x7, 4}, {26, 8}, {0x4, 4}, {1, 8}, {'A', 8}}), 1, out));
    EXPECT_EQ(switches(out), (Switches{{0, 26}}));

    // An FNC1 application indicator goes in front of the data: offsets move past it.
    ASSERT_TRUE(ParseSegments(Pack({{0x9, 4},
                                    {37, 8},
                                    {0x4, 4},
                                    {1, 8},
                                    {'A', 8},
                                    {0x7, 4},
                                    {3, 8},
                                    {0x4, 4},
                                    {1, 8},
                                    {0xE9, 8}}),
                              1, out));
    EXPECT_EQ(out.bytes, "37A\xE9");
    EXPECT_EQ(switches(out), (Switches{{3, 3}}));

    // Hanzi.
    ASSERT_TRUE(ParseSegments(Pack({{0xD, 4}, {1, 4}, {1, 8}, {4655, 13}}), 1, out));
    EXPECT_TRUE(out.hanziText);
    EXPECT_TRUE(out.eciSwitches.empty());
}

TEST(SegmentParserGroup, ReadsTheStructuredAppendHeader)
{
    ParsedSymbolData out;
    ASSERT_TRUE(ParseSegments(
        Pack({{0x3, 4}, {2, 4}, {3, 4}, {0xA5, 8}, {0x4, 4}, {1, 8}, {'x', 8}}), 1, out));
    EXPECT_TRUE(out.group.present);
    EXPECT_EQ(out.group.index, 2);
    EXPECT_EQ(out.group.count, 4);
    EXPECT_EQ(out.group.parity, 0xA5);
    EXPECT_EQ(out.bytes, "x");
    // An index beyond the group size cannot belong to any group.
    EXPECT_FALSE(ParseSegments(Pack({{0x3, 4}, {4, 4}, {3, 4}, {0, 8}}), 1, out));
}

} // namespace
