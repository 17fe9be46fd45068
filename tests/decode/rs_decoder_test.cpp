// Reed-Solomon correction against our encoder's blocks, for every block shape of every version
// and level: up to half the error-correction codewords wrong are put right, more are refused
// (or, rarely and legitimately, turned into another valid block), and the block is never left
// half-changed.

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decode/rs_decoder.h"
#include "qrencode/core/qr_tables.h"
#include "qrencode/error_correction.h"
#include "qrencode/reed_solomon.h"
#include "tests/common/test_seed.h"

namespace {

std::set<std::pair<int, int>> BlockShapes() // (data codewords, ec codewords)
{
    std::set<std::pair<int, int>> shapes;
    for (int v = 1; v <= 40; ++v)
        for (int level = 1; level <= 4; ++level) {
            const BlockLayout l = BlockLayoutOf(v, level);
            shapes.insert({l.shortDataCodewords, l.ecPerBlock});
            if (l.shortBlocks < l.blocks)
                shapes.insert({l.shortDataCodewords + 1, l.ecPerBlock});
        }
    return shapes;
}

std::vector<std::uint8_t> RandomBlock(int dataLength, int ec, std::mt19937& rng)
{
    auto block = std::vector<std::uint8_t>(std::size_t(dataLength));
    for (auto& b : block)
        b = std::uint8_t(rng());
    const auto parity = RsEncodeBlock(block, ec);
    block.insert(block.end(), parity.begin(), parity.end());
    return block;
}

// `count` distinct positions changed by a non-zero value.
void Corrupt(std::vector<std::uint8_t>& block, int count, std::mt19937& rng)
{
    std::vector<std::size_t> positions(block.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    std::shuffle(positions.begin(), positions.end(), rng);
    for (int i = 0; i < count; ++i)
        block[positions[std::size_t(i)]] ^= std::uint8_t(1 + rng() % 255);
}

TEST(RsDecoder, CorrectsUpToHalfTheErrorCorrectionCodewords)
{
    std::mt19937 rng(TestSeed("RsDecoder.Correct", 4242));
    for (const auto& [dataLength, ec] : BlockShapes()) {
        for (int errors : {0, 1, ec / 4, ec / 2}) {
            const auto original = RandomBlock(dataLength, ec, rng);
            auto block = original;
            Corrupt(block, errors, rng);
            EXPECT_EQ(RsCorrectBlock(block, ec), errors) << dataLength << "+" << ec;
            EXPECT_EQ(block, original) << dataLength << "+" << ec << " errors " << errors;
        }
    }
}

TEST(RsDecoder, BeyondItsReachNeverLeavesAHalfCorrectedBlock)
{
    std::mt19937 rng(TestSeed("RsDecoder.Beyond", 777));
    for (const auto& [dataLength, ec] : BlockShapes()) {
        const auto original = RandomBlock(dataLength, ec, rng);
        auto block = original;
        Corrupt(block, ec / 2 + 1 + int(rng() % 3), rng);
        const auto corrupted = block;
        const int result = RsCorrectBlock(block, ec);
        if (result < 0) {
            EXPECT_EQ(block, corrupted) << dataLength << "+" << ec;
        } else {
            // A miscorrection can only land on another valid block.
            auto check = block;
            EXPECT_EQ(RsCorrectBlock(check, ec), 0) << dataLength << "+" << ec;
        }
    }
}

TEST(RsDecoder, RefusesImpossibleShapes)
{
    std::vector<std::uint8_t> block(300, 0);
    EXPECT_EQ(RsCorrectBlock(block, 10), -1); // longer than the field allows
    std::vector<std::uint8_t> tiny(4, 0);
    EXPECT_EQ(RsCorrectBlock(tiny, 4), -1); // no data codewords
    EXPECT_EQ(RsCorrectBlock(tiny, 0), -1);
}

} // namespace
