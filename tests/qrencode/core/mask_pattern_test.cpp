// The eight mask conditions, spot-checked away from the 0 row and column where they agree.
#include <gtest/gtest.h>

#include "qrencode/core/mask_pattern.h"

namespace {

TEST(MaskInverts, Conditions)
{
    // Spot checks of each condition at (row i, column j).
    struct Row {
        int mask, i, j;
        bool inverts;
    };
    const Row rows[] = {
        {0, 0, 0, true},  {0, 0, 1, false}, {1, 2, 5, true},  {1, 3, 0, false}, {2, 7, 3, true},
        {2, 0, 4, false}, {3, 1, 2, true},  {3, 1, 1, false}, {4, 1, 2, true},  {4, 2, 2, false},
        {4, 3, 3, true},  {5, 6, 1, true},  {5, 1, 1, false}, {6, 1, 1, true},  {6, 2, 3, true},
        {7, 1, 3, true},  {7, 1, 1, false}, {7, 3, 4, false}, {6, 1, 5, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MaskInverts(r.mask, r.i, r.j), r.inverts) << r.mask << " " << r.i << " " << r.j;
}

} // namespace
