// Frame preparation: the gray formula, stride, flip, padding, depths and bounds.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "decode/gray_frame.h"
#include "tests/common/test_seed.h"
#include "tests/decode/gray_image.h"

namespace {

// Channels stand in frame byte order, blue first, so {0, 0, 255, 76} is pure red: 255 * 0.299 =
// 76.245, cut to 76.
struct PixelCase {
    unsigned char blue, green, red, gray;
};

TEST(GrayFrame, FormulaIsTruncatedInDoublePrecision)
{
    // Equal channels can lose one level: the three weighted terms for 128 add up to just under 128
    // in double precision, so truncation gives 127 where rounding would give 128.
    for (const PixelCase c :
         {PixelCase{128, 128, 128, 127}, PixelCase{255, 255, 255, 255}, PixelCase{1, 1, 1, 0},
          PixelCase{0, 0, 255, 76}, PixelCase{0, 255, 0, 149}, PixelCase{255, 0, 0, 29}}) {
        // One pixel fills a four-byte row at both depths. The 0x55 is row padding at 24 bits and
        // the pixel's fourth byte at 32, and must not change the gray either way.
        for (const int bits : {24, 32}) {
            const unsigned char frame[4] = {c.blue, c.green, c.red, 0x55};
            GrayFrame gray;
            ASSERT_TRUE(PrepareGrayFrame(frame, sizeof frame, 1, 1, bits, gray));
            EXPECT_EQ(gray.pixels[0], c.gray)
                << int(c.blue) << "," << int(c.green) << "," << int(c.red) << " at " << bits;
        }
    }
}

TEST(GrayFrame, EveryColourMatchesTheFormulaWrittenOut)
{
    // One 4096 x 4096 frame holds each of the 2^24 colours once.
    constexpr int kSide = 4096;
    // A row takes 4096 * 3 = 12288 bytes, already a multiple of 4, so the colours can be stored
    // back to back without padding.
    std::vector<unsigned char> frame(std::size_t(kSide) * kSide * 3);
    for (std::size_t colour = 0; colour < std::size_t(kSide) * kSide; ++colour) {
        frame[3 * colour] = static_cast<unsigned char>(colour);
        frame[3 * colour + 1] = static_cast<unsigned char>(colour >> 8);
        frame[3 * colour + 2] = static_cast<unsigned char>(colour >> 16);
    }
    GrayFrame gray;
    ASSERT_TRUE(PrepareGrayFrame(frame.data(), frame.size(), kSide, kSide, 24, gray));
    int mismatches = 0;
    for (int row = 0; row < kSide && mismatches < 5; ++row) {
        // Storage row r comes out as picture row kSide - 1 - r.
        const unsigned char* out = gray.pixels.data() + std::size_t(kSide - 1 - row) * kSide;
        for (int x = 0; x < kSide; ++x) {
            // Green and red are added first, then blue. Floating-point sums depend on that order,
            // and a last-bit difference changes the truncated gray when the sum lies next to a
            // whole number.
            const unsigned char* p = &frame[(std::size_t(row) * kSide + x) * 3];
            const auto expected =
                static_cast<unsigned char>((p[1] * 0.587 + p[2] * 0.299) + p[0] * 0.114);
            if (out[x] != expected && ++mismatches <= 5) {
                ADD_FAILURE() << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << " gave "
                              << int(out[x]) << ", expected " << int(expected);
            }
        }
    }
}

TEST(GrayFrame, StrideRoundsUpAndPaddingRepeatsTheRowEdge)
{
    // The widths cover every remainder modulo 4: 4 needs no padding, 3 needs one byte, 5 is padded
    // to 8 and 1278 to 1280. Last pixels of 10, 20 and 30 tell the rows apart.
    for (const int width : {1, 2, 3, 4, 5, 641, 1278}) {
        GrayImage picture = Blank(width, 3, 200);
        for (int y = 0; y < 3; ++y)
            picture.pixels[std::size_t(y) * width + std::size_t(width - 1)] =
                static_cast<unsigned char>(10 * (y + 1));
        const auto frame = BottomUpFrame(picture, 24);
        GrayFrame gray;
        ASSERT_TRUE(PrepareGrayFrame(frame.data(), frame.size(), width, 3, 24, gray));
        EXPECT_EQ(gray.stride, (width + 3) / 4 * 4) << width;
        // Starting at width - 1 checks the last real pixel along with the padding after it. The
        // frame's own padding bytes are 0xEE, so copying those would show.
        for (int y = 0; y < 3; ++y)
            for (int x = width - 1; x < gray.stride; ++x)
                EXPECT_EQ(gray.pixels[std::size_t(y) * gray.stride + x], 10 * (y + 1))
                    << "width " << width << " row " << y << " column " << x;
    }
    GrayFrame gray;
    const auto frame = BottomUpFrame(Blank(641, 2), 24);
    ASSERT_TRUE(PrepareGrayFrame(frame.data(), frame.size(), 641, 2, 24, gray));
    EXPECT_EQ(gray.stride, 644);
}

TEST(GrayFrame, BottomUpRowsComeOutTopFirst)
{
    GrayImage picture = Blank(4, 3, 255);
    picture.pixels[0] = 0; // top-left pixel of the picture
    const auto frame = BottomUpFrame(picture, 24);
    // Rows are 4 * 3 = 12 bytes, so offset 24 starts the third stored row, which holds the
    // picture's top row.
    EXPECT_EQ(frame[std::size_t(2) * 12], 0) << "stored in the last row";
    GrayFrame gray;
    ASSERT_TRUE(PrepareGrayFrame(frame.data(), frame.size(), 4, 3, 24, gray));
    EXPECT_EQ(gray.pixels[0], 0);
    EXPECT_EQ(gray.pixels[8], 255);
}

TEST(GrayFrame, FourthBytesOf32BitFramesAreIgnored)
{
    std::mt19937 rng(TestSeed("GrayFrame.FourthBytes", 31));
    GrayImage picture = Blank(37, 11);
    for (auto& p : picture.pixels)
        p = static_cast<unsigned char>(rng());
    const auto frame24 = BottomUpFrame(picture, 24);
    auto frame32 = BottomUpFrame(picture, 32);
    for (std::size_t i = 3; i < frame32.size(); i += 4)
        frame32[i] = static_cast<unsigned char>(rng());
    GrayFrame gray24, gray32;
    ASSERT_TRUE(PrepareGrayFrame(frame24.data(), frame24.size(), 37, 11, 24, gray24));
    ASSERT_TRUE(PrepareGrayFrame(frame32.data(), frame32.size(), 37, 11, 32, gray32));
    EXPECT_EQ(gray24.pixels, gray32.pixels);
}

TEST(GrayFrame, OtherDepthsAndShortArraysAreRefusedOrConverted)
{
    // Little-endian 0x7FFF has all five bits of each channel set. Two pixels make a row of exactly
    // 4 bytes.
    const std::vector<unsigned char> rgb555 = {0xFF, 0x7F, 0x00, 0x00}; // white, black
    GrayFrame gray;
    ASSERT_TRUE(PrepareGrayFrame(rgb555.data(), rgb555.size(), 2, 1, 16, gray));
    EXPECT_EQ(gray.pixels[0], 255);
    EXPECT_EQ(gray.pixels[1], 0);

    const auto frame = BottomUpFrame(Blank(5, 4), 24); // rows of 16 bytes
    // Five pixels take 15 bytes, padded to 16, so four rows need 64 bytes and 63 are too few.
    EXPECT_FALSE(PrepareGrayFrame(frame.data(), frame.size() - 1, 5, 4, 24, gray));
    EXPECT_FALSE(PrepareGrayFrame(frame.data(), frame.size(), 5, 4, 8, gray));
    EXPECT_FALSE(PrepareGrayFrame(frame.data(), frame.size(), 0, 4, 24, gray));
    EXPECT_FALSE(PrepareGrayFrame(frame.data(), frame.size(), 5, -4, 24, gray));
    EXPECT_FALSE(PrepareGrayFrame(nullptr, 0, 5, 4, 24, gray));
    // The 16-bit call above left a picture in gray; it must not survive the refused calls.
    EXPECT_TRUE(gray.pixels.empty());
}

} // namespace
