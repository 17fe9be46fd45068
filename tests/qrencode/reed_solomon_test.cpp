#include <gtest/gtest.h>

#include <random>

#include "qrencode/error_correction.h"
#include "qrencode/qr_tables.h"
#include "qrencode/reed_solomon.h"
#include "test_hex.h"
#include "tests/common/test_seed.h"

namespace {

// Carry-less multiplication reduced by 0x11D, bit by bit: an independent reference for the
// table-driven field.
std::uint8_t SlowMultiply(std::uint8_t a, std::uint8_t b)
{
    unsigned product = 0;
    for (int i = 0; i < 8; ++i)
        if (b >> i & 1)
            product ^= unsigned(a) << i;
    for (int bit = 15; bit >= 8; --bit)
        if (product >> bit & 1)
            product ^= 0x11Du << (bit - 8);
    return std::uint8_t(product);
}

// Value of a polynomial (coefficients highest first) at x.
std::uint8_t Evaluate(const std::vector<std::uint8_t>& poly, std::uint8_t x)
{
    std::uint8_t value = 0;
    for (std::uint8_t c : poly)
        value = std::uint8_t(SlowMultiply(value, x) ^ c);
    return value;
}

TEST(GaloisField, TablesAgreeWithCarrylessMultiplication)
{
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(GfMultiply(std::uint8_t(a), std::uint8_t(b)),
                      SlowMultiply(std::uint8_t(a), std::uint8_t(b)))
                << a << " * " << b;
    for (int a = 1; a < 256; ++a) {
        EXPECT_EQ(GfPower(GfLog(std::uint8_t(a))), a);
        EXPECT_EQ(SlowMultiply(std::uint8_t(a), GfInverse(std::uint8_t(a))), 1);
        EXPECT_EQ(GfDivide(SlowMultiply(std::uint8_t(a), 29), 29), a);
    }
    EXPECT_EQ(GfPower(0), 1);
    EXPECT_EQ(GfPower(8), 0x1D); // 2^8 reduced by the field polynomial
    EXPECT_EQ(GfPower(255), 1);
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
    for (int i = 0; i < 62; ++i)
        data[i] = std::uint8_t(i);
    const auto all = AddErrorCorrection(data, 5, 3);
    ASSERT_EQ(all.size(), 134u);
    const std::vector<std::uint8_t> begin(all.begin(), all.begin() + 8);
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
    for (int level = 1; level <= 4; ++level) {
        EXPECT_EQ(BlockCount(level, 1), 1);
        EXPECT_EQ(BlockCount(level, 2), 1);
    }
}

TEST(AddErrorCorrection, LayoutCoversAllCodewords)
{
    for (int version = 1; version <= 40; ++version)
        for (int level = 1; level <= 4; ++level) {
            const BlockLayout l = BlockLayoutOf(version, level);
            const int longBlocks = l.blocks - l.shortBlocks;
            EXPECT_EQ(l.shortBlocks * l.shortDataCodewords +
                          longBlocks * (l.shortDataCodewords + 1),
                      DataCodewords(level, version));
            EXPECT_GT(l.shortBlocks, 0);
            EXPECT_EQ(l.blocks * l.ecPerBlock + DataCodewords(level, version),
                      TotalCodewords(version));
        }
}

} // namespace
