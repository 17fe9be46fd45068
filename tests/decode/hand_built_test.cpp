// Symbols with modes and headers that our encoder never writes, built from hand-written data
// codewords: each must give exactly the bytes of the table of bytes per mode, or no record.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/decode_engine.h"
#include "tests/decode/hand_built.h"

namespace {

// Mode indicators.
constexpr unsigned kNumeric = 0x1, kAlphanumeric = 0x2, kAppend = 0x3, kByte = 0x4,
                   kFnc1First = 0x5, kEci = 0x7, kKanji = 0x8, kFnc1Second = 0x9, kHanzi = 0xD;

void Bytes(BitStream& b, const std::vector<unsigned>& bytes)
{
    b.Append(kByte, 4);
    b.Append(unsigned(bytes.size()), 8);
    for (unsigned v : bytes)
        b.Append(v, 8);
}

void Alphanumeric(BitStream& b, const std::string& text)
{
    static const std::string set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    b.Append(kAlphanumeric, 4);
    b.Append(unsigned(text.size()), 9);
    std::size_t i = 0;
    for (; i + 1 < text.size(); i += 2)
        b.Append(unsigned(set.find(text[i]) * 45 + set.find(text[i + 1])), 11);
    if (i < text.size())
        b.Append(unsigned(set.find(text[i])), 6);
}

struct HandCase {
    const char* name;
    std::function<void(BitStream&)> write;
    const char* expectedHex; // nullptr: the symbol must give no record
};

std::vector<HandCase> Cases()
{
    return {
        {"kanji_as_shift_jis",
         [](BitStream& b) {
             b.Append(kKanji, 4), b.Append(2, 8);
             b.Append(0x12 * 0xC0 + 0x1F, 13); // 0x935F
             b.Append(0x23 * 0xC0 + 0x6A, 13); // 0xE4AA
         },
         "935FE4AA"},
        {"hanzi_as_gb2312",
         [](BitStream& b) {
             b.Append(kHanzi, 4), b.Append(1, 4), b.Append(2, 8);
             b.Append(4655, 13), b.Append(3875, 13); // 中文
         },
         "D6D0CEC4"},
        {"hanzi_subset_not_checked",
         [](BitStream& b) {
             b.Append(kHanzi, 4), b.Append(0xF, 4), b.Append(1, 8), b.Append(4655, 13);
         },
         "D6D0"},
        {"eci_utf8_invalid_bytes_kept",
         [](BitStream& b) {
             b.Append(kEci, 4), b.Append(26, 8);
             Bytes(b, {0x80, 0xFF, 0xC3, 0x41});
         },
         "80FFC341"},
        {"eci_two_byte_designator",
         [](BitStream& b) {
             b.Append(kEci, 4), b.Append(0x8000 | 899, 16);
             Bytes(b, {0xE9, 0x41});
         },
         "E941"},
        {"eci_three_byte_designator",
         [](BitStream& b) {
             b.Append(kEci, 4), b.Append(0xC00000 | 20000, 24);
             Bytes(b, {0x01});
         },
         "01"},
        {"eci_designator_invalid", [](BitStream& b) { b.Append(kEci, 4), b.Append(0xE0, 8); },
         nullptr},
        {"fnc1_first_percent_rule",
         [](BitStream& b) {
             b.Append(kFnc1First, 4);
             Alphanumeric(b, "01%12%%3");
         },
         "30311D3132253"
         "3"},
        {"percent_kept_without_fnc1", [](BitStream& b) { Alphanumeric(b, "A%B%%C"); },
         "412542252543"},
        {"fnc1_second_digits",
         [](BitStream& b) {
             b.Append(kFnc1Second, 4), b.Append(37, 8);
             Alphanumeric(b, "AB%C");
         },
         "333741421D43"},
        {"fnc1_second_letter",
         [](BitStream& b) {
             b.Append(kFnc1Second, 4), b.Append(197, 8);
             Bytes(b, {'x', 'y', 'z'});
         },
         "6178797A"},
        {"fnc1_second_upper_letter",
         [](BitStream& b) {
             b.Append(kFnc1Second, 4), b.Append(190, 8);
             Bytes(b, {'1'});
         },
         "5A31"},
        {"fnc1_second_indicator_150",
         [](BitStream& b) {
             b.Append(kFnc1Second, 4), b.Append(150, 8);
             Bytes(b, {'1'});
         },
         nullptr},
        {"fnc1_second_indicator_191",
         [](BitStream& b) {
             b.Append(kFnc1Second, 4), b.Append(191, 8);
             Bytes(b, {'1'});
         },
         nullptr},
        {"fnc1_second_indicator_223",
         [](BitStream& b) {
             b.Append(kFnc1Second, 4), b.Append(223, 8);
             Bytes(b, {'1'});
         },
         nullptr},
        {"zero_byte_inside_data",
         [](BitStream& b) {
             Bytes(b, {0x41, 0x00, 0x42, 0x00});
         },
         "41004200"},
        {"numeric_then_bytes",
         [](BitStream& b) {
             b.Append(kNumeric, 4), b.Append(4, 10), b.Append(123, 10), b.Append(4, 4);
             Bytes(b, {0xC3, 0xA9});
         },
         "31323334C3A9"},
        {"unknown_mode_6", [](BitStream& b) { Bytes(b, {0x41}), b.Append(0x6, 4); }, nullptr},
        {"unknown_mode_14", [](BitStream& b) { b.Append(0xE, 4), b.Append(0x41, 8); }, nullptr},
        {"numeric_group_out_of_range",
         [](BitStream& b) { b.Append(kNumeric, 4), b.Append(3, 10), b.Append(1000, 10); }, nullptr},
        {"segment_past_the_data",
         [](BitStream& b) { b.Append(kByte, 4), b.Append(200, 8), b.Append(0x41, 8); }, nullptr},
    };
}

class HandBuilt : public testing::TestWithParam<HandCase> {};

TEST_P(HandBuilt, GivesTheBytesOfEachMode)
{
    const HandCase& c = GetParam();
    const GrayImage image = HandBuiltSymbol(c.write, 2, 2, 3);
    const DecodeOutcome outcome = DecodeGray(image.View(), 8);
    ASSERT_EQ(outcome.error, 0);
    if (!c.expectedHex) {
        EXPECT_TRUE(outcome.records.empty());
        return;
    }
    ASSERT_EQ(outcome.records.size(), 1u);
    const DecodeResult& record = outcome.records[0];
    EXPECT_EQ(Hex(std::string(record.data, std::size_t(record.dataLength))), c.expectedHex);
    EXPECT_EQ(record.data[record.dataLength], 0);
    EXPECT_EQ(record.qrVersion, 2);
    EXPECT_EQ(record.qrEccLevel, DECODE_ECC_M);
}

INSTANTIATE_TEST_SUITE_P(Modes, HandBuilt, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HandCase>& info) {
                             return std::string(info.param.name);
                         });

// A structured-append group: its members' texts, and the parity byte its headers carry.
struct Group {
    std::vector<std::string> texts;
    unsigned parity;
};

unsigned XorOf(const std::vector<std::string>& texts)
{
    unsigned x = 0;
    for (const auto& t : texts)
        for (const char c : t)
            x ^= unsigned(static_cast<unsigned char>(c));
    return x;
}

// Three groups of three: A and B share size and parity (0x07) with different data, so only the
// data tell their members apart; a mix such as A0 B1 A2 gives another parity (0x03).
const Group kGroupA = {{"AB", "CD", "EF"}, XorOf({"AB", "CD", "EF"})};
const Group kGroupB = {{"GH", "IJ", "AJ"}, XorOf({"GH", "IJ", "AJ"})};
const Group kWrongParity = {{"AB", "CD", "EF"}, 0x5A};

// Member `index` of a group, with one byte segment.
GrayImage Member(const Group& group, int index)
{
    const int count = int(group.texts.size());
    const std::string& text = group.texts[std::size_t(index)];
    return HandBuiltSymbol(
        [&](BitStream& b) {
            b.Append(kAppend, 4), b.Append(unsigned(index), 4), b.Append(unsigned(count - 1), 4);
            b.Append(group.parity, 8);
            Bytes(b, std::vector<unsigned>(text.begin(), text.end()));
        },
        1, 2, index % 8);
}

struct Placed {
    const Group* group;
    int index;
};

struct GroupCase {
    const char* name;
    std::vector<Placed> members; // in their order across the image
    bool withPlainSymbol;
    std::vector<std::string> expected;
};

class StructuredAppend : public testing::TestWithParam<GroupCase> {};

TEST_P(StructuredAppend, JoinsOnlyCompleteGroupsNeverMixesTwo)
{
    const GroupCase& c = GetParam();
    ASSERT_EQ(kGroupA.parity, kGroupB.parity);
    GrayImage canvas = Blank(1280, 300);
    int x = 0, y = 20;
    auto place = [&](const GrayImage& symbol) {
        if (x + symbol.width > canvas.width)
            x = 0, y += 150;
        Paste(canvas, symbol, x, y);
        x += 150;
    };
    for (const Placed& m : c.members)
        place(Member(*m.group, m.index));
    if (c.withPlainSymbol)
        place(HandBuiltSymbol([](BitStream& b) { Bytes(b, {'Z'}); }, 1, 1, 0));
    std::vector<std::string> got;
    for (const DecodeResult& record : DecodeGray(canvas.View(), 8).records)
        got.push_back(RecordText(record));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
}

const Group* const A = &kGroupA;
const Group* const B = &kGroupB;
const Group* const Wrong = &kWrongParity;

INSTANTIATE_TEST_SUITE_P(
    Groups, StructuredAppend,
    testing::ValuesIn(std::vector<GroupCase>{
        {"complete_in_order", {{A, 0}, {A, 1}, {A, 2}}, false, {"0/0/414243444546"}},
        {"complete_reversed", {{A, 2}, {A, 1}, {A, 0}}, false, {"0/0/414243444546"}},
        {"complete_beside_plain", {{A, 1}, {A, 0}, {A, 2}}, true, {"0/0/414243444546", "1/0/5A"}},
        {"last_missing", {{A, 0}, {A, 1}}, false, {}},
        {"first_missing", {{A, 2}, {A, 1}}, true, {"1/0/5A"}},
        {"same_member_twice", {{A, 0}, {A, 1}, {A, 1}, {A, 2}}, false, {"0/0/414243444546"}},
        {"parity_does_not_match_data", {{Wrong, 0}, {Wrong, 1}, {Wrong, 2}}, true, {"1/0/5A"}},
        // Member 1 of A is missing and B's member 1 fills the gap: the parity shows the mix.
        {"gap_filled_from_other_group", {{A, 0}, {B, 1}, {A, 2}}, false, {}},
        // Two groups of equal size and parity: neither is joined rather than a mix of both.
        {"two_groups_equal_parity",
         {{A, 0}, {A, 1}, {A, 2}, {B, 0}, {B, 1}, {B, 2}},
         true,
         {"1/0/5A"}},
        {"two_groups_interleaved", {{A, 0}, {B, 0}, {B, 1}, {A, 1}, {B, 2}, {A, 2}}, false, {}},
        {"complete_group_and_stray_member", {{A, 0}, {A, 1}, {A, 2}, {B, 1}}, false, {}},
    }),
    [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

} // namespace
