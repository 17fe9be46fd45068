#include "decode/binary_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A code-like checkerboard of modules of `module` pixels, dark where (x / module + y / module)
// is odd, inside a quiet zone of `margin` pixels of plain paper.
struct Picture {
    int width, height, module, margin;

    bool dark(int x, int y) const
    {
        const bool inside = x >= margin && y >= margin && x < width - margin && y < height - margin;
        return inside && ((x - margin) / module + (y - margin) / module) % 2 == 1;
    }
};

struct ThresholdCase {
    const char* name;
    Picture picture;
    // The gray level of a pixel, given whether it is dark; the paper has a texture of a few
    // levels on top.
    std::function<double(int x, int y, bool dark)> gray;
};

const ThresholdCase kSeparated[] = {
    {"black on white", {96, 96, 4, 16}, [](int, int, bool dark) { return dark ? 0 : 250; }},
    {"gray on gray", {96, 96, 4, 16}, [](int, int, bool dark) { return dark ? 90 : 160; }},
    {"low contrast", {96, 96, 6, 16}, [](int, int, bool dark) { return dark ? 110 : 145; }},
    // Lit from the left: light modules on the right are darker than dark ones on the left,
    // so no single threshold separates them.
    {"light falling across the picture",
     {192, 64, 4, 16},
     [](int x, int, bool dark) {
         const double light = 250.0 - 150.0 * x / 192.0;
         return dark ? light * 0.4 : light;
     }},
    // Lit from the top, in a picture whose sides are no multiple of the block size.
    {"light falling down an odd-sized picture",
     {61, 107, 3, 13},
     [](int, int y, bool dark) {
         const double light = 240.0 - 100.0 * y / 107.0;
         return dark ? light * 0.4 : light;
     }},
    // Modules of one pixel: every block of the code holds both levels.
    {"single-pixel modules", {64, 64, 1, 16}, [](int, int, bool dark) { return dark ? 30 : 220; }},
};

std::vector<unsigned char> Draw(const ThresholdCase& c)
{
    const Picture& p = c.picture;
    std::vector<unsigned char> gray(std::size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double texture = p.dark(x, y) ? 0 : (x * 7 + y * 13) % 5 - 2;
            gray[std::size_t(y) * p.width + x] = std::uint8_t(
                std::clamp(std::lround(c.gray(x, y, p.dark(x, y)) + texture), 0L, 255L));
        }
    return gray;
}

TEST(BinaryImageThreshold, SeparatesModulesFromPaperUnderLocalLight)
{
    for (const ThresholdCase& c : kSeparated) {
        const Picture& p = c.picture;
        const std::vector<unsigned char> gray = Draw(c);
        const BinaryImage image(gray.data(), p.width, p.height);
        const BinaryImage inverted = image.Inverted();
        int wrong = 0, wrongInverted = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                wrong += image.dark(x, y) != p.dark(x, y);
                wrongInverted += inverted.dark(x, y) == p.dark(x, y);
            }
        EXPECT_EQ(wrong, 0) << c.name;
        EXPECT_EQ(wrongInverted, 0) << c.name;
    }
}

TEST(BinaryImageThreshold, FlatPicturesHoldNoDarkPixels)
{
    // A blank page, a gray wall, a dim room: nothing there to read.
    for (const int level : {40, 128, 200, 255}) {
        const std::vector<unsigned char> gray(48 * 40, std::uint8_t(level));
        const BinaryImage image(gray.data(), 48, 40);
        int dark = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                dark += image.dark(x, y);
        EXPECT_EQ(dark, 0) << "level " << level;
    }
}

TEST(BinaryImageThreshold, RowsAndPointsAgreeWithDark)
{
    const ThresholdCase& c = kSeparated[4]; // odd-sized, so rows end inside a block
    const Picture& p = c.picture;
    const std::vector<unsigned char> gray = Draw(c);
    const BinaryImage image(gray.data(), p.width, p.height);
    const BinaryImage inverted = image.Inverted();
    for (const BinaryImage* view : {&image, &inverted}) {
        std::vector<std::uint8_t> row(std::size_t(p.width));
        for (int y = 0; y < p.height; ++y) {
            view->Row(y, row.data());
            for (int x = 0; x < p.width; ++x) {
                ASSERT_EQ(row[std::size_t(x)] != 0, view->dark(x, y)) << x << "," << y;
                // At a pixel centre the interpolated level is the pixel's own.
                ASSERT_EQ(view->DarkBetween(x + 0.5, y + 0.5), view->dark(x, y)) << x << "," << y;
            }
        }
    }
    // Outside the picture everything is light, in both copies.
    EXPECT_FALSE(image.dark(-1, 0));
    EXPECT_FALSE(image.dark(p.width, 0));
    EXPECT_FALSE(inverted.dark(0, p.height));
}

TEST(BinaryImageThreshold, TexturedDarkAreaStaysDark)
{
    // A finder's core photographed off a screen: a dark square of nine blocks a side whose
    // lower rows carry the screen's texture strongly enough to count as contrast of their own.
    // Such faint contrast must not set the threshold of the plain dark blocks beside it, or
    // their texture turns into light specks (in the middle of the core, where a finder search
    // looks first).
    constexpr int kSide = 216, kSquare = 72, kFrom = 76;
    std::vector<unsigned char> gray(std::size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int texture = (x * 7 + y * 13) % 5 - 2;
            const bool inside =
                x >= kFrom && y >= kFrom && x < kFrom + kSquare && y < kFrom + kSquare;
            const int stripes =
                inside && y >= kFrom + kSquare - 24 ? ((x + y) % 4 < 2 ? 8 : -8) : 0;
            gray[std::size_t(y) * kSide + x] =
                std::uint8_t(std::clamp((inside ? 35 : 205) + 3 * texture + stripes, 0, 255));
        }
    const BinaryImage image(gray.data(), kSide, kSide);
    int light = 0; // in the plain part of the square
    for (int y = kFrom + 4; y < kFrom + kSquare - 24; ++y)
        for (int x = kFrom + 4; x < kFrom + kSquare - 4; ++x)
            light += !image.dark(x, y);
    EXPECT_EQ(light, 0);
}

} // namespace
