// Per-version tables, checked against facts that do not come from the tables themselves.
#include <gtest/gtest.h>

#include "qrencode/core/module_grid.h"
#include "qrencode/core/qr_tables.h"

namespace {

// Remainder of value * x^(checkBits) divided by generator (a polynomial over GF(2)).
unsigned PolyRemainder(unsigned value, unsigned generator, int generatorDegree)
{
    // Callers pass whole codewords, check bits included. The extra shift does not disturb a test
    // for zero, because both generators have a constant term and so share no factor with x. The
    // widest use, 18 bits shifted by 12, still fits in 32 bits.
    unsigned r = value << generatorDegree;
    // Each step clears the highest remaining bit, so r ends below 2^generatorDegree.
    for (int bit = 31; bit >= generatorDegree; --bit)
        if (r >> bit & 1)
            r ^= generator << (bit - generatorDegree);
    return r;
}

int Popcount(unsigned v)
{
    return __builtin_popcount(v);
}

TEST(QrTables, CodewordCountsAgreeForEveryVersionAndLevel)
{
    for (int version = 1; version <= 40; ++version) {
        // Independent: count the modules left for data once the function patterns are laid out.
        ModuleGrid grid(SymbolSize(version));
        PlaceFunctionPatterns(grid, version);
        int dataModules = 0;
        // ModuleFunction also has to cover the modules kept for format and version information, or
        // they would be counted as data. Version 1 leaves 208 modules, which is 26 codewords and
        // no remainder.
        for (std::uint8_t cell : grid.cells)
            dataModules += (cell & ModuleFunction) ? 0 : 1;
        EXPECT_EQ(TotalCodewords(version), dataModules / 8) << "version " << version;
        EXPECT_EQ(RemainderBits(version), dataModules % 8) << "version " << version;

        // Larger than any count and reset for each version, so level 1 passes the comparison.
        int previousData = 1 << 30;
        for (int level = 1; level <= 4; ++level) {
            const int data = DataCodewords(level, version);
            const int blocks = BlockCount(level, version);
            const int ec = TotalCodewords(version) - data;
            SCOPED_TRACE("version " + std::to_string(version) + " level " + std::to_string(level));
            // Stops here on zero, because the next lines divide by blocks.
            ASSERT_GT(blocks, 0);
            EXPECT_EQ(ec % blocks, 0);
            const int perBlock = ec / blocks;
            EXPECT_EQ(EcCodewordsPerBlock(level, version), perBlock);
            // The standard's blocks carry an even number of 7..30 EC codewords (odd only at 1-L,
            // 1-Q, 1-H) and at most 153 codewords in all.
            EXPECT_GE(perBlock, 7);
            EXPECT_LE(perBlock, 30);
            // The division rounds up to the data of the longest block. Version 5 at level 3 has 62
            // data codewords in 4 blocks: (62 + 3) / 4 = 16, plus 72 / 4 = 18 for correction,
            // gives 34.
            EXPECT_LE((data + blocks - 1) / blocks + perBlock, 153);
            // Each stronger level keeps fewer data codewords.
            EXPECT_LT(data, previousData);
            previousData = data;
            // Version 1 has no smaller version to compare with.
            if (version > 1) {
                EXPECT_GT(data, DataCodewords(level, version - 1));
            }
        }
    }
}

// Expected values of one version as literals; data and blocks are indexed by level - 1.
struct TellingRow {
    int version;
    int data[4];
    int total;
    int blocks[4];
    int size;
};

TEST(QrTables, TellingRows)
{
    // Block counts need not rise with the level: version 7 has 6 blocks at level 3 but 5 at level
    // 4.
    const TellingRow rows[] = {
        {1, {19, 16, 13, 9}, 26, {1, 1, 1, 1}, 21},
        {2, {34, 28, 22, 16}, 44, {1, 1, 1, 1}, 25},
        {5, {108, 86, 62, 46}, 134, {1, 2, 4, 4}, 37},
        {7, {156, 124, 88, 66}, 196, {2, 4, 6, 5}, 45},
        {10, {274, 216, 154, 122}, 346, {4, 5, 8, 8}, 57},
        {20, {861, 669, 485, 385}, 1085, {8, 16, 20, 25}, 97},
        {40, {2956, 2334, 1666, 1276}, 3706, {25, 49, 68, 81}, 177},
    };
    for (const TellingRow& row : rows) {
        SCOPED_TRACE("version " + std::to_string(row.version));
        EXPECT_EQ(TotalCodewords(row.version), row.total);
        EXPECT_EQ(SymbolSize(row.version), row.size);
        for (int level = 1; level <= 4; ++level) {
            EXPECT_EQ(DataCodewords(level, row.version), row.data[level - 1]);
            EXPECT_EQ(BlockCount(level, row.version), row.blocks[level - 1]);
        }
    }
}

TEST(QrTables, AlignmentCoordinatesFollowTheStandardSpacing)
{
    EXPECT_TRUE(AlignmentCoordinates(1).empty());
    for (int version = 2; version <= 40; ++version) {
        const auto c = AlignmentCoordinates(version);
        SCOPED_TRACE("version " + std::to_string(version));
        ASSERT_EQ(int(c.size()), version / 7 + 2);
        EXPECT_EQ(c.front(), 6);
        EXPECT_EQ(c.back(), SymbolSize(version) - 7);
        // Versions 2 to 6 have only two centres, so there is no repeated step to measure.
        if (c.size() > 2) {
            // Equal even steps from the second centre to the last.
            const int step = c[2] - c[1];
            // Centres start at 6 and step evenly, so they stay on even coordinates, where the
            // timing lines are dark like the centre itself.
            EXPECT_EQ(step % 2, 0);
            for (std::size_t i = 2; i < c.size(); ++i)
                EXPECT_EQ(c[i] - c[i - 1], step);
            // The first gap takes what is left over, so it is not longer than the others, except
            // at version 32, where the standard puts 28 before steps of 26.
            if (version == 32)
                EXPECT_EQ(c[1] - c[0], step + 2);
            else
                EXPECT_LE(c[1] - c[0], step);
        }
    }
    // Each row is the version followed by its centres. Version 36 shows a short first gap, 18
    // before steps of 26.
    const std::vector<std::vector<int>> known = {{2, 6, 18},
                                                 {7, 6, 22, 38},
                                                 {32, 6, 34, 60, 86, 112, 138},
                                                 {36, 6, 24, 50, 76, 102, 128, 154},
                                                 {40, 6, 30, 58, 86, 114, 142, 170}};
    for (const auto& row : known) {
        const auto c = AlignmentCoordinates(row[0]);
        EXPECT_EQ(std::vector<int>(c.begin(), c.end()),
                  std::vector<int>(row.begin() + 1, row.end()))
            << "version " << row[0];
    }
}

TEST(QrTables, FormatWordsAreBchCodewordsMaskedWith5412)
{
    for (int index = 0; index < 32; ++index) {
        // The XOR takes the fixed mask off again. The top five bits are then the index and the low
        // ten the check bits; with a zero remainder they allow just one word per index.
        const unsigned unmasked = QrFormatWords[index] ^ 0x5412u;
        EXPECT_EQ(unmasked >> 10, unsigned(index)) << index;
        EXPECT_EQ(PolyRemainder(unmasked, 0x537, 10), 0u) << index;
    }
    // Any two words differ in at least 7 bits, as the BCH(15,5) code promises.
    for (int a = 0; a < 32; ++a)
        for (int b = a + 1; b < 32; ++b)
            EXPECT_GE(Popcount(QrFormatWords[a] ^ QrFormatWords[b]), 7);
    // Level 4 has indicator 2, so with mask 7 the index is 2 * 8 + 7 = 23; 0x083B ^ 0x5412 =
    // 0x5C29, whose top five bits are 23.
    EXPECT_EQ(FormatWord(4, 7), 0x083B);
    // Indicators do not follow the order of the levels, so each is pinned before the round trip
    // below.
    EXPECT_EQ(LevelIndicator(1), 1); // L
    EXPECT_EQ(LevelIndicator(2), 0); // M
    EXPECT_EQ(LevelIndicator(3), 3); // Q
    EXPECT_EQ(LevelIndicator(4), 2); // H
    for (int level = 1; level <= 4; ++level)
        EXPECT_EQ(LevelOfIndicator(LevelIndicator(level)), level) << "level " << level;
}

TEST(QrTables, VersionWordsAreBchCodewords)
{
    // Zero stands for no version information, which symbols below version 7 do not carry.
    for (int version = 1; version <= 6; ++version)
        EXPECT_EQ(VersionWord(version), 0u);
    for (int version = 7; version <= 40; ++version) {
        const unsigned word = VersionWord(version);
        // Six version bits above twelve check bits: 0x07C94 >> 12 is 7.
        EXPECT_EQ(word >> 12, unsigned(version));
        EXPECT_EQ(PolyRemainder(word, 0x1F25, 12), 0u) << version;
    }
    EXPECT_EQ(VersionWord(7), 0x07C94u);
    EXPECT_EQ(VersionWord(40), 0x28C69u);
}

TEST(QrTables, BlockLayoutCoversAllCodewords)
{
    for (int version = 1; version <= 40; ++version)
        for (int level = 1; level <= 4; ++level) {
            const BlockLayout l = BlockLayoutOf(version, level);
            const int longBlocks = l.blocks - l.shortBlocks;
            // Long blocks hold one data codeword more than short ones. Version 5 at level 3 splits
            // 62 into 2 * 15 + 2 * 16.
            EXPECT_EQ(l.shortBlocks * l.shortDataCodewords +
                          longBlocks * (l.shortDataCodewords + 1),
                      DataCodewords(level, version));
            // When the data divides evenly, all blocks count as short and none as long, so
            // shortBlocks is never zero.
            EXPECT_GT(l.shortBlocks, 0);
            // Short and long blocks carry the same number of correction codewords: 4 * 18 + 62 =
            // 134 in that example.
            EXPECT_EQ(l.blocks * l.ecPerBlock + DataCodewords(level, version),
                      TotalCodewords(version));
        }
}

} // namespace
