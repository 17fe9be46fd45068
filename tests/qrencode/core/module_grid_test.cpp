// Function patterns of every version: what the data modules are laid around.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "qrencode/core/module_grid.h"
#include "qrencode/core/qr_tables.h"

namespace {

// Whether a 5 x 5 alignment pattern is centred at (row, column).
bool AlignmentAt(const ModuleGrid& grid, int row, int column)
{
    // max(|r|, |c|) is the ring around the centre: ring 0 is dark, ring 1 light, ring 2 dark. A
    // cell fails when it is not a pattern module or when its darkness equals ringOne. The centre
    // must lie at least two modules from every edge, since the window reaches that far.
    for (int r = -2; r <= 2; ++r)
        for (int c = -2; c <= 2; ++c) {
            const std::uint8_t cell = grid.at(row + r, column + c);
            const bool ringOne = std::max(std::abs(r), std::abs(c)) == 1;
            if (!(cell & ModulePattern) || bool(cell & ModuleDark) == ringOne)
                return false;
        }
    return true;
}

int CountAlignmentPatterns(const ModuleGrid& grid)
{
    int count = 0;
    // Starting at 2 and stopping before size - 2 keeps the 5 x 5 window inside the grid.
    for (int row = 2; row < grid.size - 2; ++row)
        for (int column = 2; column < grid.size - 2; ++column)
            count += AlignmentAt(grid, row, column) ? 1 : 0;
    return count;
}

TEST(FunctionPatterns, AlignmentPatternsOfVersions1_2_7_40)
{
    struct Row {
        int version, patterns;
    };
    // With n centre coordinates there are n * n crossings, less the three under the finders:
    // version 7 has 3 * 3 - 3 = 6, version 14 has 4 * 4 - 3 = 13 and version 40 has 7 * 7 - 3 =
    // 46.
    for (const Row& row : {Row{1, 0}, Row{2, 1}, Row{7, 6}, Row{14, 13}, Row{40, 46}}) {
        ModuleGrid grid(SymbolSize(row.version));
        PlaceFunctionPatterns(grid, row.version);
        EXPECT_EQ(CountAlignmentPatterns(grid), row.patterns) << "version " << row.version;
    }
    ModuleGrid v2(25);
    PlaceFunctionPatterns(v2, 2);
    // The only free crossing of the coordinates 6 and 18; the other three fall on finders.
    EXPECT_TRUE(AlignmentAt(v2, 18, 18));
    // At version 7 the patterns on the timing lines replace timing modules.
    ModuleGrid v7(45);
    PlaceFunctionPatterns(v7, 7);
    EXPECT_TRUE(AlignmentAt(v7, 22, 6));
    EXPECT_TRUE(AlignmentAt(v7, 6, 22));
    // Row 21 is in the light ring of the pattern centred at row 22, so it must be marked as
    // function although it is not dark.
    EXPECT_TRUE(v7.function(22, 6) && v7.function(21, 6));
}

TEST(FunctionPatterns, TimingAndDarkModuleInEverySymbol)
{
    for (int version = 1; version <= 40; ++version) {
        ModuleGrid grid(SymbolSize(version));
        PlaceFunctionPatterns(grid, version);
        const int size = grid.size;
        EXPECT_TRUE(grid.dark(size - 8, 8)) << version;
        EXPECT_TRUE(grid.function(size - 8, 8)) << version;
        // The stretch between the finders and their light borders: columns 8 to 12 in version 1,
        // where size is 21.
        for (int i = 8; i <= size - 9; ++i) {
            // Alignment patterns sit on the timing lines from version 7 on; their modules on the
            // line keep the same alternation.
            ASSERT_EQ(grid.dark(6, i), i % 2 == 0) << "version " << version << " column " << i;
            ASSERT_EQ(grid.dark(i, 6), i % 2 == 0) << "version " << version << " row " << i;
        }
        // No version reservation below version 7; six rows of three from 7 on.
        int reservedVersion = 0;
        // Looks only at the block left of the top-right finder, 6 * 3 = 18 modules; at version 7
        // that is columns 34 to 36.
        for (int r = 0; r < 6; ++r)
            for (int c = size - 11; c < size - 8; ++c)
                reservedVersion += (grid.at(r, c) & ModuleReserved) ? 1 : 0;
        EXPECT_EQ(reservedVersion, version >= 7 ? 18 : 0) << version;
    }
}

TEST(InformationPlaces, DistinctAndOffTheTimingLinesForEveryVersion)
{
    for (int version = 1; version <= 40; ++version) {
        const int size = SymbolSize(version);
        std::set<std::pair<int, int>> seen;
        // The set is shared by both format copies and the version copies, so a module used twice
        // within or across them fails at the insert.
        auto take = [&](ModulePlace place) {
            EXPECT_NE(place.row, 6) << "version " << version;
            EXPECT_NE(place.column, 6) << "version " << version;
            EXPECT_TRUE(seen.insert({place.row, place.column}).second)
                << "version " << version << " module " << place.row << "," << place.column;
        };
        const FormatPlaces format = FormatInformationPlaces(size);
        // A larger coordinate of 8 with row and column 6 excluded leaves exactly fifteen modules:
        // eight in row 8 and seven in column 8. Being distinct, the fifteen bits must fill them
        // all.
        for (ModulePlace place : format[0]) {
            take(place);
            EXPECT_TRUE(std::max(place.row, place.column) == 8);
        }
        // Bits 0-7 of the second copy beside the top-right finder, 8-14 beside the bottom-left.
        for (int bit = 0; bit < 15; ++bit) {
            take(format[1][bit]);
            if (bit < 8)
                EXPECT_TRUE(format[1][bit].row == 8 && format[1][bit].column >= size - 8);
            else
                EXPECT_TRUE(format[1][bit].column == 8 && format[1][bit].row >= size - 7);
        }
        // The dark module sits directly above the seven places of bits 8 to 14, so a column that
        // began one row too high would take it.
        EXPECT_EQ(seen.count({size - 8, 8}), 0u) << "the dark module is not format information";
        if (version >= 7)
            for (const auto& copy : VersionInformationPlaces(size))
                for (ModulePlace place : copy)
                    take(place);
    }
}

TEST(DataModuleOrder, EveryDataModuleOnceFromTheBottomRight)
{
    for (int version : {1, 2, 6, 7, 21, 40}) {
        const int size = SymbolSize(version);
        const std::vector<std::uint16_t>& order = DataModuleOrder(version);
        EXPECT_EQ(int(order.size()), 8 * TotalCodewords(version) + RemainderBits(version))
            << "version " << version;
        // A set drops duplicates, so equal sizes mean that no module is visited twice.
        EXPECT_EQ(std::set<std::uint16_t>(order.begin(), order.end()).size(), order.size());
        ASSERT_GE(order.size(), 3u);
        // Right module of the bottom-right pair first, then its left neighbour, then upwards.
        EXPECT_EQ(order[0], size * size - 1);
        EXPECT_EQ(order[1], size * size - 2);
        EXPECT_EQ(order[2], (size - 1) * size - 1);
    }
}

} // namespace
