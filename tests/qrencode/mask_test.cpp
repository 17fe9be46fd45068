#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "qrencode/core/qr_tables.h"
#include "qrencode/mask.h"
#include "qrencode/symbol_matrix.h"
#include "tests/common/test_seed.h"

namespace {

// The penalty of mask k computed straight from its definition, module by module: an
// independent reference for the bit-parallel evaluation.
int ReferencePenalty(const std::vector<std::uint8_t>& evaluation, int size, int k)
{
    auto colour = [&](int row, int column) { return (evaluation[row * size + column] >> k) & 1; };
    int score = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int line = 0; line < size; ++line) {
            // pass 0: columns top to bottom, pass 1: rows left to right
            auto at = [&](int i) { return pass == 0 ? colour(i, line) : colour(line, i); };
            int current = at(0);
            int counter = 0;
            for (int i = 0; i < size; ++i) {
                if (at(i) == current) {
                    ++counter;
                } else {
                    if (counter > 5)
                        score += counter + 3;
                    counter = 0;
                    current = at(i);
                }
            }
            if (counter > 5)
                score += counter + 3;
            static const int finder[7] = {1, 0, 1, 1, 1, 0, 1};
            for (int start = 0; start <= size - 8; ++start) {
                bool match = true;
                for (int j = 0; j < 7 && match; ++j)
                    match = at(start + j) == finder[j];
                if (match)
                    score += 40;
            }
        }
    }
    int dark = 0;
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            dark += colour(row, column);
    const int p = 100 * dark / (size * size);
    score += p <= 50 ? 10 * ((50 - p) / 5) : 10 * ((p - 50) / 5);
    return score;
}

TEST(EvaluateMask, AgreesWithTheDefinitionOnRandomGrids)
{
    std::mt19937 random(TestSeed("EvaluateMask.RandomGrids", 4242));
    for (int trial = 0; trial < 120; ++trial) {
        const int version = 1 + int(random() % 40);
        const int size = SymbolSize(version);
        // Sparse, dense and long-run-heavy grids reach every branch of the scoring.
        const int style = trial % 3;
        std::vector<std::uint8_t> evaluation(std::size_t(size) * size);
        std::uint8_t previous = 0;
        for (auto& cell : evaluation) {
            if (style == 0)
                cell = std::uint8_t(random());
            else if (style == 1)
                cell = (random() % 10 == 0) ? std::uint8_t(random()) : previous;
            else
                cell = std::uint8_t(random() & random() & random());
            previous = cell;
        }
        const auto all = EvaluateAllMasks(evaluation, size);
        for (int k = 0; k < 8; ++k) {
            const int expected = ReferencePenalty(evaluation, size, k);
            ASSERT_EQ(EvaluateMask(evaluation, size, k), expected)
                << "trial " << trial << " version " << version << " mask " << k;
            ASSERT_EQ(all[k], expected);
        }
    }
}

TEST(EvaluateMask, RunAndSequenceRulesOnUniformRows)
{
    // Every row identical: columns are single-colour runs of 21 (first run: 21 + 3 each).
    // Row 0 all dark: rows score 24 each too, p = 100, balance 100.
    const int size = 21;
    std::vector<std::uint8_t> dark(size * size, 0xFF);
    EXPECT_EQ(EvaluateMask(dark, size, 0), 21 * 24 * 2 + 100);

    // Rows: 6 dark then alternating: the first run of 6 scores 9; columns: 21 + 3 each.
    std::vector<std::uint8_t> grid(size * size, 0);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            grid[r * size + c] = (c < 6 || (c > 6 && c % 2 == 1)) ? 0xFF : 0;
    int darkCount = 0;
    for (auto v : grid)
        darkCount += v & 1;
    const int p = 100 * darkCount / (size * size);
    const int balance = p <= 50 ? 10 * ((50 - p) / 5) : 10 * ((p - 50) / 5);
    // Finder-like 1011101 along the rows: starts where c..c+6 read 1,0,1,1,1,0,1 - none here,
    // because the alternating part never has three dark in a row.
    EXPECT_EQ(EvaluateMask(grid, size, 3), 21 * 9 + 21 * 24 + balance);
}

TEST(EvaluateMask, SequenceAtTheLastStartIsNotLookedAt)
{
    // One row ends in 1011101 exactly at start column size - 7: not counted; one column starts
    // with it at row 0: counted once.
    const int size = 21;
    std::vector<std::uint8_t> grid(size * size, 0);
    const int sequence[7] = {1, 0, 1, 1, 1, 0, 1};
    std::vector<std::uint8_t> withEnd = grid;
    for (int j = 0; j < 7; ++j)
        withEnd[10 * size + size - 7 + j] = sequence[j] ? 0xFF : 0;
    std::vector<std::uint8_t> withStart = grid;
    for (int j = 0; j < 7; ++j)
        withStart[j * size + 10] = sequence[j] ? 0xFF : 0;
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(EvaluateMask(withEnd, size, k), ReferencePenalty(withEnd, size, k));
        EXPECT_EQ(EvaluateMask(withStart, size, k), ReferencePenalty(withStart, size, k));
    }
}

TEST(ChooseMask, EqualScoresGoToTheLowerNumber)
{
    // A grid of function modules only: every mask scores the same, so mask 0 wins.
    ModuleGrid grid(21);
    for (auto& cell : grid.cells)
        cell = ModulePattern;
    EXPECT_EQ(ChooseMask(grid), 0);
}

TEST(ChooseMask, FunctionModulesAreNeverInverted)
{
    for (int version : {1, 7, 40}) {
        ModuleGrid grid(SymbolSize(version));
        PlaceFunctionPatterns(grid, version);
        const ModuleGrid before = grid;
        for (int mask = 0; mask < 8; ++mask) {
            ModuleGrid masked = before;
            ApplyMask(masked, mask);
            for (std::size_t i = 0; i < masked.cells.size(); ++i) {
                if (before.cells[i] & ModuleFunction)
                    ASSERT_EQ(masked.cells[i], before.cells[i])
                        << "version " << version << " mask " << mask;
                else
                    ASSERT_EQ(masked.cells[i] & ModuleDark,
                              MaskInverts(mask, int(i) / masked.size, int(i) % masked.size) ? 1
                                                                                            : 0);
            }
        }
    }
}

TEST(EvaluateGridMasks, AgreesWithTheEvaluationGridScoresForPlacedSymbols)
{
    std::mt19937 random(TestSeed("EvaluateGridMasks.PlacedSymbols", 99));
    for (int version = 1; version <= 40; ++version) {
        ModuleGrid grid(SymbolSize(version));
        PlaceFunctionPatterns(grid, version);
        std::vector<std::uint8_t> codewords(std::size_t(TotalCodewords(version)));
        for (auto& b : codewords)
            b = std::uint8_t(random() % 4 == 0 ? 0 : random()); // some long light runs too
        PlaceCodewords(grid, codewords);
        const MaskCandidates candidates = MakeMaskCandidates(grid);
        EXPECT_EQ(EvaluateGridMasks(grid, candidates),
                  EvaluateAllMasks(BuildEvaluationGrid(grid), grid.size))
            << "version " << version;
        EXPECT_EQ(candidates.bytes, BuildMaskCandidates(grid));
    }
}

} // namespace
