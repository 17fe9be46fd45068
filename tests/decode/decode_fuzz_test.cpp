// Random and hostile input for the segment parser, the module reading stages and the whole
// engine: no crash, no read outside the image (checked by the sanitizer build), never more
// records than asked for.

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "decode/decode_engine.h"
#include "decode/module_bits.h"
#include "decode/rs_decoder.h"
#include "decode/segment_parser.h"
#include "qrencode/core/qr_tables.h"
#include "tests/common/test_seed.h"
#include "tests/decode/gray_image.h"

namespace {

TEST(DecodeFuzz, SegmentParserTakesAnyCodewords)
{
    std::mt19937 rng(TestSeed("DecodeFuzz.SegmentParser", 1001));
    for (int round = 0; round < 4000; ++round) {
        const int version = 1 + int(rng() % 40);
        const int length = int(rng() % std::uint32_t(DataCodewords(1, version) + 1));
        auto data = std::vector<std::uint8_t>(std::size_t(length));
        for (auto& b : data)
            b = std::uint8_t(rng());
        // Lean towards real mode indicators so that parsing gets past the first nibble.
        static constexpr std::uint8_t modes[] = {0x10, 0x20, 0x30, 0x40, 0x50,
                                                 0x70, 0x80, 0x90, 0xD0};
        if (length > 0 && rng() % 2)
            data[0] = std::uint8_t((data[0] & 0x0F) | modes[rng() % 9]);
        ParsedSymbolData out;
        if (ParseSegments(data, version, out)) {
            EXPECT_LE(out.bytes.size(), std::size_t(length) * 8 + 2);
            if (out.group.present) {
                EXPECT_GE(out.group.index, 0);
                EXPECT_LT(out.group.index, out.group.count);
                EXPECT_LE(out.group.count, 16);
            }
        }
    }
}

TEST(DecodeFuzz, ModuleReadingTakesAnyGrid)
{
    std::mt19937 rng(TestSeed("DecodeFuzz.Modules", 2002));
    for (int version = 1; version <= 40; ++version)
        for (int round = 0; round < 3; ++round) {
            ModuleBits bits(SymbolSize(version));
            for (auto& m : bits.dark)
                m = std::uint8_t(rng() % 2);
            FormatInformation format;
            const bool haveFormat = ReadFormatInformation(bits, format);
            const int named = ReadVersionInformation(bits);
            EXPECT_TRUE(named == 0 || (named >= 7 && named <= 40));
            if (!haveFormat)
                format = {EcLevel(1 + int(rng() % 4)), int(rng() % 8)};
            std::vector<std::uint8_t> data;
            if (ReadDataCodewords(bits, version, format, data)) {
                EXPECT_EQ(int(data.size()), DataCodewords(int(format.level), version));
            }
        }
    // Grids of the wrong size are refused, not read past.
    ModuleBits small(21);
    std::vector<std::uint8_t> data;
    EXPECT_FALSE(ReadDataCodewords(small, 2, {EcLevel::L, 0}, data));
    EXPECT_FALSE(ReadDataCodewords(ModuleBits(0), 1, {EcLevel::L, 0}, data));
}

TEST(DecodeFuzz, ReedSolomonTakesAnyBlock)
{
    std::mt19937 rng(TestSeed("DecodeFuzz.ReedSolomon", 3003));
    for (int round = 0; round < 2000; ++round) {
        const int ec = 1 + int(rng() % 68);
        std::vector<std::uint8_t> block(std::size_t(ec + 1 + int(rng() % 150)));
        for (auto& b : block)
            b = std::uint8_t(rng());
        const int result = RsCorrectBlock(block, ec);
        EXPECT_LE(result, ec / 2);
    }
}

// Finder-like squares (dark ring, light ring, dark core) of random sizes scattered over the
// image, with stripes: the kind of clutter that fools a pattern search.
void DrawClutter(GrayImage& image, std::mt19937& rng)
{
    const int count = 20 + int(rng() % 200);
    for (int i = 0; i < count; ++i) {
        const int module = 1 + int(rng() % 6);
        const int x0 = int(rng() % std::uint32_t(image.width));
        const int y0 = int(rng() % std::uint32_t(image.height));
        for (int y = 0; y < 7 * module; ++y)
            for (int x = 0; x < 7 * module; ++x) {
                const int px = x0 + x, py = y0 + y;
                if (px >= image.width || py >= image.height)
                    continue;
                const int ring =
                    std::min(std::min(x, y), std::min(7 * module - 1 - x, 7 * module - 1 - y)) /
                    module;
                image.pixels[std::size_t(py) * image.width + px] = ring == 1 ? 255 : 0;
            }
    }
    if (rng() % 2)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width / 3; ++x)
                if ((x / (1 + y % 5)) % 2)
                    image.pixels[std::size_t(y) * image.width + x] = 0;
}

std::vector<int> Sizes(std::mt19937& rng, int limit)
{
    return {0, 1, 2, 7, 21, int(rng() % std::uint32_t(limit)) + 1, limit};
}

TEST(DecodeFuzz, EngineTakesAnyImage)
{
    std::mt19937 rng(TestSeed("DecodeFuzz.Engine", 4004));
    const GrayImage symbol = EncodeSymbolImage("fuzzing the reader", 3);

    int images = 0;
    for (int width : Sizes(rng, DECODE_MAX_WIDTH))
        for (int height : Sizes(rng, DECODE_MAX_HEIGHT)) {
            // Keep the sanitizer run short: few images at the largest sizes.
            if (std::size_t(width) * height > 400000 && rng() % 4)
                continue;
            GrayImage image = Blank(width, height);
            switch (images++ % 4) {
            case 0: // noise
                for (auto& p : image.pixels)
                    p = std::uint8_t(rng());
                break;
            case 1: // clutter
                if (width > 0 && height > 0)
                    DrawClutter(image, rng);
                break;
            case 2: { // a symbol cut by the edges and damaged
                GrayImage s = symbol;
                for (int k = 0; k < 300; ++k)
                    s.pixels[rng() % s.pixels.size()] ^= 0xFF;
                Paste(image, s, width - s.width / 2, height - s.height / 2);
                break;
            }
            default: // flat dark
                std::fill(image.pixels.begin(), image.pixels.end(), 0);
            }
            const int maxResults = 1 + int(rng() % 2);
            // Exactly maxResults records: writing one more is caught by the sanitizer.
            auto results = std::vector<DecodeResult>(std::size_t(maxResults));
            const int n = DecodeGrayImage(image.pixels.empty() ? nullptr : image.pixels.data(),
                                          width, height, results.data(), maxResults);
            EXPECT_GE(n, 0) << width << " x " << height;
            EXPECT_LE(n, maxResults) << width << " x " << height;
        }
    std::vector<DecodeResult> one(1);
    EXPECT_EQ(DecodeGrayImage(nullptr, -5, 10, one.data(), 1), 0);
    EXPECT_EQ(DecodeGrayImage(nullptr, 10, -5, one.data(), 1), 0);
}

} // namespace
