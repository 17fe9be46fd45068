// Symbols with modes and headers that our encoder never writes, built from hand-written data
// codewords: each must give exactly the bytes of the table of bytes per mode, or no record.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qrencode.h>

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

// Groups of three: A and B share size and parity (0x07) with different data, so only the
// data tell their members apart; a mix such as A0 B1 A2 gives another parity (0x03). C has as
// many members but another parity (0x1B).
const Group kGroupA = {{"AB", "CD", "EF"}, XorOf({"AB", "CD", "EF"})};
const Group kGroupB = {{"GH", "IJ", "AJ"}, XorOf({"GH", "IJ", "AJ"})};
const Group kGroupC = {{"KL", "MN", "OP"}, XorOf({"KL", "MN", "OP"})};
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
const Group* const C = &kGroupC;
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
        // Generators differ on what the parity covers: a complete group that nothing else in
        // the picture could have mixed with is joined whatever its parity byte says.
        {"parity_does_not_match_data",
         {{Wrong, 0}, {Wrong, 1}, {Wrong, 2}},
         true,
         {"0/0/414243444546", "1/0/5A"}},
        // Member 1 of A is missing and B's member 1 fills the gap, beside another group of
        // three: the parity shows the mix, and tells C apart.
        {"gap_filled_from_other_group",
         {{A, 0}, {B, 1}, {A, 2}, {C, 0}, {C, 1}, {C, 2}},
         false,
         {"0/0/4B4C4D4E4F50"}},
        {"two_groups_of_three_apart_by_parity",
         {{C, 2}, {A, 0}, {C, 0}, {A, 1}, {C, 1}, {A, 2}},
         false,
         {"0/0/414243444546", "0/0/4B4C4D4E4F50"}},
        {"wrong_parity_beside_another_group_of_three",
         {{Wrong, 0}, {Wrong, 1}, {Wrong, 2}, {C, 0}, {C, 1}, {C, 2}},
         false,
         {"0/0/4B4C4D4E4F50"}},
        // Two groups of equal size and parity: neither is joined rather than a mix of both.
        {"two_groups_equal_parity",
         {{A, 0}, {A, 1}, {A, 2}, {B, 0}, {B, 1}, {B, 2}},
         true,
         {"1/0/5A"}},
        {"two_groups_interleaved", {{A, 0}, {B, 0}, {B, 1}, {A, 1}, {B, 2}, {A, 2}}, false, {}},
        {"complete_group_and_stray_member", {{A, 0}, {A, 1}, {A, 2}, {B, 1}}, false, {}},
    }),
    [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// Groups made by another generator, which counts an ECI designator in the parity byte: each is
// joined into the bytes it was made from.
struct PeerGroupCase {
    const char* name;
    int eci;     // 0: none
    int version; // members are split to fit this version
    int members; // as many as the generator makes of the text
};

class PeerGroup : public testing::TestWithParam<PeerGroupCase> {};

// The members of a generator's group drawn side by side at 3 pixels per module.
GrayImage DrawPeerGroup(QRcode_List* list)
{
    constexpr int kModule = 3, kQuiet = 4;
    GrayImage canvas = Blank(1280, 1024);
    int x = 0, y = 0, rowHeight = 0;
    for (QRcode_List* entry = list; entry; entry = entry->next) {
        const QRcode* code = entry->code;
        const int side = (code->width + 2 * kQuiet) * kModule;
        if (x + side > canvas.width)
            x = 0, y += rowHeight, rowHeight = 0;
        for (int r = 0; r < code->width; ++r)
            for (int c = 0; c < code->width; ++c)
                if (code->data[r * code->width + c] & 1)
                    for (int dy = 0; dy < kModule; ++dy)
                        for (int dx = 0; dx < kModule; ++dx) {
                            const int px = x + (kQuiet + c) * kModule + dx;
                            const int py = y + (kQuiet + r) * kModule + dy;
                            if (px < canvas.width && py < canvas.height)
                                canvas.pixels[std::size_t(py) * std::size_t(canvas.width) +
                                              std::size_t(px)] = 0;
                        }
        x += side, rowHeight = std::max(rowHeight, side);
    }
    return canvas;
}

TEST_P(PeerGroup, IsJoined)
{
    const PeerGroupCase& c = GetParam();
    // UTF-8 text of 360 bytes: 40 times three Hanzi.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "\xE4\xBA\x8C\xE7\xBB\xB4\xE7\xA0\x81";
    QRinput* input = QRinput_new2(c.version, QR_ECLEVEL_M);
    ASSERT_NE(input, nullptr);
    if (c.eci != 0) {
        ASSERT_EQ(QRinput_appendECIheader(input, unsigned(c.eci)), 0);
    }
    ASSERT_EQ(QRinput_append(input, QR_MODE_8, int(text.size()),
                             reinterpret_cast<const unsigned char*>(text.data())),
              0);
    QRinput_Struct* group = QRinput_splitQRinputToStruct(input);
    QRinput_free(input);
    ASSERT_NE(group, nullptr);
    QRcode_List* list = QRcode_encodeInputStructured(group);
    QRinput_Struct_free(group);
    ASSERT_NE(list, nullptr);
    const int made = QRcode_List_size(list);
    const GrayImage canvas = DrawPeerGroup(list);
    QRcode_List_free(list);
    ASSERT_EQ(made, c.members);

    const DecodeOutcome outcome = DecodeGray(canvas.View(), 8);
    ASSERT_EQ(outcome.records.size(), 1u);
    const DecodeResult& r = outcome.records[0];
    EXPECT_EQ(std::string(r.data, std::size_t(r.dataLength)), text);
    EXPECT_EQ(r.qrVersion, 0);
    // The first member's designator holds for the joined data.
    ASSERT_EQ(outcome.ecis.size(), 1u);
    EXPECT_EQ(outcome.ecis[0], c.eci == 0 ? -1 : c.eci);
}

INSTANTIATE_TEST_SUITE_P(Generator, PeerGroup,
                         testing::ValuesIn(std::vector<PeerGroupCase>{
                             {"utf8_eci_26", 26, 5, 5},
                             {"no_eci", 0, 5, 5},
                             {"eci_3_two_members", 3, 10, 2},
                         }),
                         [](const testing::TestParamInfo<PeerGroupCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
