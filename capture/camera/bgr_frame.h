#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// A frame as the decode hand-off takes it: 24-bit pixels, blue, green, red, rows stored from
// the bottom row of the picture to the top, each row padded with zeros to a multiple of 4 bytes
// (BitmapRowBytes), exactly as the frame file stores them.
struct BgrFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Converts a picture of any format; alpha is dropped. A null image, or one that cannot be
// converted, gives an empty frame.
BgrFrame ToBottomUpBgr(const QImage& image);
