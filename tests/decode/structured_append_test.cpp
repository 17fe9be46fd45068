#include "decode/structured_append.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One symbol as the reader gives it: its data and, for a group member, its header.
struct Found {
    std::string bytes;
    int index = -1; // -1: not a group member
    int count = 0;
    int parity = 0;
    int eci = -1;
    bool doubleByteText = false;
};

// The parity byte the standard gives a group: the XOR of all its data bytes.
int ParityOf(const std::string& bytes)
{
    std::uint8_t parity = 0;
    for (const char byte : bytes)
        parity ^= std::uint8_t(byte);
    return parity;
}

std::vector<ReadSymbol> Symbols(const std::vector<Found>& found)
{
    std::vector<ReadSymbol> symbols;
    for (const Found& f : found) {
        ReadSymbol s;
        s.data.bytes = f.bytes;
        s.data.eci = f.eci;
        if (f.eci >= 0)
            s.data.eciSwitches = {{0, f.eci}};
        s.data.doubleByteText = f.doubleByteText;
        if (f.index >= 0)
            s.data.group = {true, f.index, f.count, f.parity};
        s.version = 2;
        s.level = EcLevel::L;
        symbols.push_back(s);
    }
    return symbols;
}

const int kAbc = ParityOf("ABC");
const int kXyz = ParityOf("XYZ");

struct JoinCase {
    const char* name;
    std::vector<Found> found;
    std::vector<std::string> records; // the bytes of each record, in order
};

const JoinCase kJoinCases[] = {
    {"symbols outside groups pass as they are", {{"a"}, {"b"}}, {"a", "b"}},
    {"a complete group is joined in sequence order where its first member was found",
     {{"x"}, {"B", 1, 3, kAbc}, {"y"}, {"A", 0, 3, kAbc}, {"C", 2, 3, kAbc}},
     {"x", "ABC", "y"}},
    {"an incomplete group gives nothing", {{"x"}, {"A", 0, 3, kAbc}, {"C", 2, 3, kAbc}}, {"x"}},
    {"a member seen twice counts once",
     {{"A", 0, 3, kAbc}, {"B", 1, 3, kAbc}, {"A", 0, 3, kAbc}, {"C", 2, 3, kAbc}},
     {"ABC"}},
    {"a group alone is joined whatever its parity byte says",
     {{"A", 0, 2, 0x55}, {"B", 1, 2, 0x55}},
     {"AB"}},
    {"two groups of as many members are joined where the parity holds",
     {{"A", 0, 3, kAbc},
      {"X", 0, 3, kXyz},
      {"B", 1, 3, kAbc},
      {"Y", 1, 3, kXyz},
      {"C", 2, 3, kAbc},
      {"Z", 2, 3, kXyz}},
     {"ABC", "XYZ"}},
    {"beside another group of as many members, a wrong parity byte drops the group",
     {{"A", 0, 2, 0x55},
      {"B", 1, 2, 0x55},
      {"X", 0, 2, ParityOf("XY")},
      {"Y", 1, 2, ParityOf("XY")}},
     {"XY"}},
    {"groups of different sizes do not need their parity",
     {{"A", 0, 2, 0x55},
      {"B", 1, 2, 0x55},
      {"X", 0, 3, 0x66},
      {"Y", 1, 3, 0x66},
      {"Z", 2, 3, 0x66}},
     {"AB", "XYZ"}},
    {"an index held by two different members gives nothing",
     {{"A", 0, 2, 0x41}, {"Z", 0, 2, 0x41}, {"B", 1, 2, 0x41}},
     {}},
};

TEST(JoinStructuredAppend, JoinsOnlyCompleteGroupsItCanTellApart)
{
    for (const JoinCase& c : kJoinCases) {
        const std::vector<JoinedSymbol> joined = JoinStructuredAppend(Symbols(c.found));
        std::vector<std::string> records;
        for (const JoinedSymbol& j : joined)
            records.push_back(j.bytes);
        EXPECT_EQ(records, c.records) << c.name;
    }
}

TEST(JoinStructuredAppend, HanziMembersBesideAnotherGroupCannotBeChecked)
{
    // The parity of double-byte text depends on the encoding the generator counted; beside a
    // group of as many members the join cannot be trusted, alone it can.
    std::vector<Found> found = {{"\xd6\xd0", 0, 2, 0x12, -1, true},
                                {"\xce\xc4", 1, 2, 0x12, -1, true}};
    EXPECT_EQ(JoinStructuredAppend(Symbols(found)).size(), 1u);
    found.push_back({"X", 0, 2, ParityOf("XY")});
    found.push_back({"Y", 1, 2, ParityOf("XY")});
    const std::vector<JoinedSymbol> joined = JoinStructuredAppend(Symbols(found));
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined.front().bytes, "XY");
}

TEST(JoinStructuredAppend, AJoinedGroupCarriesTheFirstDesignatorInSequenceOrder)
{
    const std::vector<JoinedSymbol> joined = JoinStructuredAppend(
        Symbols({{"C", 2, 3, kAbc, 20}, {"A", 0, 3, kAbc}, {"B", 1, 3, kAbc, 26}}));
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined.front().bytes, "ABC");
    EXPECT_EQ(joined.front().eci, 26);
    // Every designator, where it takes effect in the joined data.
    ASSERT_EQ(joined.front().eciSwitches.size(), 2u);
    EXPECT_EQ(joined.front().eciSwitches[0].offset, 1u);
    EXPECT_EQ(joined.front().eciSwitches[0].eci, 26);
    EXPECT_EQ(joined.front().eciSwitches[1].offset, 2u);
    EXPECT_EQ(joined.front().eciSwitches[1].eci, 20);
    // No single version or level describes a group.
    EXPECT_EQ(joined.front().version, 0);
    EXPECT_FALSE(joined.front().level.has_value());
}

} // namespace
