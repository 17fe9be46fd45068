#include "decode/finder_search.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
