/*
 * Checks the Reed-Solomon code from the generator polynomial up to the interleaved codeword
 * stream. Evaluate serves as an independent test of divisibility: a block followed by its error
 * correction must be zero at every root of the generator. Fixed blocks with known results guard
 * the exact bytes, and the AddErrorCorrection tests then check how blocks are split, encoded and
 * woven together.
 */
#include <gtest/gtest.h>

#include <random>

#include "qrencode/core/gf256.h"
#include "qrencode/core/qr_tables.h"
#include "qrencode/error_correction.h"
#include "qrencode/reed_solomon.h"
#include "test_hex.h"
#include "tests/common/test_seed.h"

namespace {

// Value of a polynomial (coefficients highest first) at x.
std::uint8_t Evaluate(const std::vector<std::uint8_t>& poly, std::uint8_t x)
{
    // Horner's rule, with XOR as the addition of the field: coefficients 1, 1 at x = 2 give first
    // 1, then 1 x 2 ^ 1 = 3.
    std::uint8_t value = 0;
    for (std::uint8_t c : poly)
        value = std::uint8_t(GfMultiply(value, x) ^ c);
    return value;
}

TEST(ReedSolomon, GeneratorHasTheRootsTwoToTheZeroToNMinusOne)
{
    for (int n : {7, 10, 13, 17, 22, 30, 68}) {
        const auto g = RsGenerator(n);
        ASSERT_EQ(int(g.size()), n + 1);
        EXPECT_EQ(g[0], 1);
        const std::vector<std::uint8_t> poly(g.begin(), g.end());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Evaluate(poly, GfPower(i)), 0) << "n " << n << " root " << i;
        // The next power must not be a root, which shows that the generator has no factor too
        // many.
        EXPECT_NE(Evaluate(poly, GfPower(n)), 0) << "n " << n;
    }
}

struct BlockExample {
    const char* data;
    int n;
    const char* ec;
};

TEST(ReedSolomon, KnownBlocks)
{
    // Both blocks carry the digits 01234567, padded with EC 11 to the 16 data codewords of 1-M and
    // the 9 of 1-H.
    const BlockExample examples[] = {
        {"10 20 0C 56 61 80 EC 11 EC 11 EC 11 EC 11 EC 11", 10, "A5 24 D4 C1 ED 36 C7 87 2C 55"},
        {"10 20 0C 56 61 80 EC 11 EC", 17, "0E 9D 02 C8 C2 94 F3 A7 AD 8D E2 0A F4 A5 2B AC DF"},
    };
    for (const BlockExample& e : examples)
        EXPECT_EQ(ToHex(RsEncodeBlock(FromHex(e.data), e.n)), e.ec);
}

TEST(ReedSolomon, EveryCodewordOfEveryVersionAndLevelIsDivisibleByItsGenerator)
{
    std::mt19937 random(TestSeed("ReedSolomon.EveryCodeword", 20261215));
    for (int version = 1; version <= 40; ++version)
        for (int level = 1; level <= 4; ++level) {
            const BlockLayout layout = BlockLayoutOf(version, level);
            // One more than the short length is the size of the long blocks where a version mixes
            // two sizes, such as 15 and 16 in 5-Q.
            std::vector<std::uint8_t> block(std::size_t(layout.shortDataCodewords) + 1);
            for (auto& b : block)
                b = std::uint8_t(random());
            const auto ec = RsEncodeBlock(block, layout.ecPerBlock);
            std::vector<std::uint8_t> codeword = block;
            codeword.insert(codeword.end(), ec.begin(), ec.end());
            for (int i = 0; i < layout.ecPerBlock; ++i)
                ASSERT_EQ(Evaluate(codeword, GfPower(i)), 0)
                    << "version " << version << " level " << level << " root " << i;
        }
}

TEST(ReedSolomon, EmptyAndZeroData)
{
    EXPECT_EQ(RsEncodeBlock(std::vector<std::uint8_t>{}, 7), std::vector<std::uint8_t>(7, 0));
    EXPECT_EQ(RsEncodeBlock(std::vector<std::uint8_t>(20, 0), 10),
              std::vector<std::uint8_t>(10, 0));
}

TEST(AddErrorCorrection, FiveQInterleaving)
{
    // Version 5-Q: 62 data codewords in blocks of 15, 15, 16, 16, each with 18 EC codewords.
    std::vector<std::uint8_t> data(62);
    // Each value equals its index, so the output shows directly where a codeword came from.
    for (int i = 0; i < 62; ++i)
        data[i] = std::uint8_t(i);
    const auto all = AddErrorCorrection(data, 5, 3);
    ASSERT_EQ(all.size(), 134u);
    const std::vector<std::uint8_t> begin(all.begin(), all.begin() + 8);
    // Column 14 starts at 4 x 14 = 56 and still has all four blocks; column 15 exists only in the
    // two long ones, which leaves 45 and 61.
    const std::vector<std::uint8_t> end(all.begin() + 56, all.begin() + 62);
    EXPECT_EQ(begin, (std::vector<std::uint8_t>{0, 15, 30, 46, 1, 16, 31, 47}));
    EXPECT_EQ(end, (std::vector<std::uint8_t>{14, 29, 44, 60, 45, 61}));
    // EC codeword j of block b sits at 62 + 4j + b.
    const int starts[] = {0, 15, 30, 46, 62};
    for (int b = 0; b < 4; ++b) {
        const std::vector<std::uint8_t> block(data.begin() + starts[b],
                                              data.begin() + starts[b + 1]);
        const auto ec = RsEncodeBlock(block, 18);
        for (int j = 0; j < 18; ++j)
            EXPECT_EQ(all[62 + 4 * j + b], ec[j]) << "block " << b << " ec " << j;
    }
}

TEST(AddErrorCorrection, OneBlockIsDataThenEc)
{
    const auto data = FromHex("10 20 0C 56 61 80 EC 11 EC");
    EXPECT_EQ(ToHex(AddErrorCorrection(data, 1, 4)),
              "10 20 0C 56 61 80 EC 11 EC 0E 9D 02 C8 C2 94 F3 A7 AD 8D E2 0A F4 A5 2B AC DF");
    // BlockCount takes the level first, while AddErrorCorrection takes the version first; both are
    // plain ints, so the compiler does not notice a swap.
    for (int level = 1; level <= 4; ++level) {
        EXPECT_EQ(BlockCount(level, 1), 1);
        EXPECT_EQ(BlockCount(level, 2), 1);
    }
}

} // namespace
