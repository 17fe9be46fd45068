#include "decode/finder_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/common/test_seed.h"

namespace {

std::string Shown(const int runs[5])
{
    std::string shown;
    for (int i = 0; i < 5; ++i)
        shown += (i ? ":" : "") + std::to_string(runs[i]);
    return shown;
}

TEST(FinderRuns, OneOneThreeOneOneWithinPrintAndBlurTolerance)
{
    const struct {
        int runs[5];
        bool finder;
    } cases[] = {
        {{1, 1, 3, 1, 1}, true},
        {{2, 2, 6, 2, 2}, true},
        {{4, 4, 12, 4, 4}, true},
        // Ink spread and blur: dark runs wider, light runs narrower.
        {{5, 3, 14, 3, 5}, true},
        // Perspective: one side a little longer than the other.
        {{3, 4, 12, 5, 5}, true},
        // Equal runs are a stripe pattern, not a finder.
        {{4, 4, 4, 4, 4}, false},
        // A side run twice its size.
        {{8, 4, 12, 4, 4}, false},
        {{4, 4, 12, 4, 9}, false},
        // A side run missing.
        {{4, 4, 12, 4, 0}, false},
        {{0, 4, 12, 4, 4}, false},
        // The centre shorter than a side.
        {{2, 2, 4, 2, 6}, false},
        // Too small to hold seven modules.
        {{1, 1, 2, 1, 1}, false},
        {{1, 1, 1, 1, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FinderRunsMatch(c.runs), c.finder) << Shown(c.runs);
}

// Forty symbols of different sizes, turned every way, crowd one frame: 120 finder patterns, far
// more triples than are kept. Each symbol's own three corners must still come first, oriented:
// whether its patterns are well confirmed or seen on one scan line only (texture-like), and
// among a lattice of lesser confirmed decoys that make thousands of square-looking triples.
TEST(FinderTriples, EachSymbolOfACrowdComesFirst)
{
    std::mt19937 rng(TestSeed("FinderTriples.EachSymbolOfACrowdComesFirst", 4040));
    const struct {
        int hits;      // of each symbol's patterns
        int decoyHits; // of the lattice's, or 0 for none
    } cases[] = {{6, 0}, {1, 0}, {12, 3}};
    for (const auto& crowd : cases) {
        std::vector<FinderPattern> patterns;
        using Corners = std::tuple<double, double, double, double, double, double>;
        std::set<Corners> symbols;
        std::uniform_real_distribution<double> turn(0, 2 * std::acos(-1.0));
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 8; ++column) {
                const double module = 2 + int(rng() % 5) * 0.5;
                const int side = 21 + 4 * int(rng() % 4);
                const double angle = turn(rng);
                const double c = std::cos(angle), s = std::sin(angle);
                const PointF middle = {80.0 + 160 * column, 100.0 + 200 * row};
                // A finder centre of the symbol, in modules from the symbol's middle.
                const auto at = [&](double x, double y) {
                    x *= module, y *= module;
                    return PointF{middle.x + c * x - s * y, middle.y + s * x + c * y};
                };
                const double edge = side / 2.0 - 3.5;
                const PointF topLeft = at(-edge, -edge), topRight = at(edge, -edge),
                             bottomLeft = at(-edge, edge);
                for (const PointF centre : {topLeft, topRight, bottomLeft})
                    patterns.push_back({centre, module, crowd.hits});
                symbols.insert(
                    {topLeft.x, topLeft.y, topRight.x, topRight.y, bottomLeft.x, bottomLeft.y});
            }
        if (crowd.decoyHits)
            for (int row = 0; row < 8; ++row)
                for (int column = 0; column < 11; ++column)
                    patterns.push_back(
                        {{30.0 + 110 * column, 40.0 + 110 * row}, 3, crowd.decoyHits});
        std::shuffle(patterns.begin(), patterns.end(), rng);
        const auto triples = GroupFinderTriples(patterns);
        ASSERT_GE(triples.size(), symbols.size()) << "hits " << crowd.hits;
        std::set<Corners> first;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            const FinderTriple& t = triples[i];
            first.insert({t.topLeft.x, t.topLeft.y, t.topRight.x, t.topRight.y, t.bottomLeft.x,
                          t.bottomLeft.y});
        }
        EXPECT_EQ(first, symbols) << "hits " << crowd.hits << ", decoys' " << crowd.decoyHits;
    }
}

} // namespace
