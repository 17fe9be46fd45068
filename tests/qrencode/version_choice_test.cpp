/*
 * Checks how a version and an error correction level are chosen for an estimated number of bits. A
 * table of named cases covers exact limits, failures and out-of-range options, and a sweep then
 * checks the general rule against the DataCodewords capacities. Levels run from 1 to 4, and
 * capacity at a given version falls as the level rises.
 */
#include <gtest/gtest.h>

#include "qrencode/core/qr_tables.h"
#include "qrencode/version_choice.h"

namespace {

// The estimate is in bits. An expected version of 0 selects the failure check, in which only the
// error text counts and level is ignored.
struct ChoiceCase {
    const char* name;
    std::int64_t estimate;
    int levelOption;
    int versionOption;
    int version; // 0: fails
    int level;
    const char* error;
};

class VersionChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(VersionChoiceTable, ChoosesOrFails)
{
    const ChoiceCase& c = GetParam();
    const VersionChoice choice = ChooseVersionAndLevel(c.estimate, c.levelOption, c.versionOption);
    if (c.version == 0) {
        // Ends the test when no error was reported, before the text is compared.
        ASSERT_NE(choice.error, nullptr);
        EXPECT_STREQ(choice.error, c.error);
    } else {
        EXPECT_EQ(choice.error, nullptr);
        EXPECT_EQ(choice.version, c.version);
        EXPECT_EQ(choice.level, c.level);
    }
}

const char* const kLevel = "Input too long for selected error correction level";
const char* const kVersion = "Input too long for selected version";

// Version 1 holds 152, 128, 104 and 72 bits at levels 1 to 4. So 78 bits fit at level 3 but not 4,
// while 140 bits starting from level 2 need version 2, where level 3 holds 176 and level 4 only
// 128. The sum -2147483647 - 1 spells the smallest int, whose digits do not fit an int literal.
// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Examples, VersionChoiceTable,
    ::testing::Values(ChoiceCase{"LetterA", 28, 0, 0, 1, 4, nullptr},
                      ChoiceCase{"LetterALRequestedRaised", 28, 1, 0, 1, 4, nullptr},
                      ChoiceCase{"HelloWorld", 78, 0, 0, 1, 3, nullptr},
                      ChoiceCase{"HelloWorldHVersion1", 78, 4, 1, 0, 0, kVersion},
                      ChoiceCase{"HelloWorldVersion5", 78, 0, 5, 5, 4, nullptr},
                      ChoiceCase{"DigitsExactlyFull", 23648, 1, 0, 40, 1, nullptr},
                      ChoiceCase{"DigitsOneTooMany", 23652, 1, 0, 0, 0, kLevel},
                      ChoiceCase{"AbcSixHanzi", 140, 0, 0, 1, 1, nullptr},
                      ChoiceCase{"AbcSixHanziM", 140, 2, 0, 2, 3, nullptr},
                      // Every level's version-40 limit, exactly and one bit over.
                      ChoiceCase{"MFull", 18672, 2, 0, 40, 2, nullptr},
                      ChoiceCase{"MOver", 18673, 2, 0, 0, 0, kLevel},
                      ChoiceCase{"QFull", 13328, 3, 0, 40, 3, nullptr},
                      ChoiceCase{"QOver", 13329, 3, 0, 0, 0, kLevel},
                      ChoiceCase{"HFull", 10208, 4, 0, 40, 4, nullptr},
                      ChoiceCase{"HOver", 10209, 4, 0, 0, 0, kLevel},
                      // The level failure comes first even when a version is requested.
                      ChoiceCase{"LevelBeforeVersion", 23649, 1, 3, 0, 0, kLevel},
                      // Levels and versions out of range mean automatic.
                      ChoiceCase{"LevelMinusOne", 78, -1, 0, 1, 3, nullptr},
                      ChoiceCase{"LevelFive", 78, 5, 0, 1, 3, nullptr},
                      ChoiceCase{"LevelHuge", 78, 2147483647, -2147483647 - 1, 1, 3, nullptr},
                      ChoiceCase{"VersionNegative", 78, 0, -3, 1, 3, nullptr},
                      ChoiceCase{"VersionFortyOne", 78, 0, 41, 1, 3, nullptr},
                      // A requested level is never lowered: H at version 2 holds 128 bits.
                      ChoiceCase{"HRequestedGrowsVersion", 78, 4, 0, 2, 4, nullptr},
                      ChoiceCase{"VersionFortyKept", 28, 0, 40, 40, 4, nullptr},
                      ChoiceCase{"ZeroEstimate", 0, 0, 0, 1, 4, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VersionChoice, ResultIsTheHighestLevelThatHoldsTheEstimateAndNeverBelowTheStart)
{
    // The step is odd, so the estimates are not limited to whole bytes.
    for (std::int64_t estimate = 0; estimate <= 23648; estimate += 97) {
        for (int start = 1; start <= 4; ++start) {
            const VersionChoice c = ChooseVersionAndLevel(estimate, start, 0);
            if (c.error) {
                // With no version requested, failure is right only if even version 40 cannot hold
                // the estimate at the starting level. There is no version or level to check then.
                EXPECT_GT(estimate, 8 * DataCodewords(start, 40));
                continue;
            }
            SCOPED_TRACE("estimate " + std::to_string(estimate) + " start " +
                         std::to_string(start));
            EXPECT_GE(c.level, start);
            EXPECT_LE(estimate, 8 * DataCodewords(c.level, c.version));
            // The smaller version is tested at the starting level, not the chosen one: the version
            // is settled first and the level raised within it. Version 1 has none below it.
            if (c.version > 1) {
                EXPECT_GT(estimate, 8 * DataCodewords(start, c.version - 1));
            }
            // The next level up must not fit, or it should have been taken; level 4 has none above
            // it. Together with the checks before, this leaves a single correct answer for each
            // pair of estimate and start.
            if (c.level < 4) {
                EXPECT_GT(estimate, 8 * DataCodewords(c.level + 1, c.version));
            }
        }
    }
}

} // namespace
