#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// A frame as the decode hand-off takes it: 24-bit pixels, blue, green, red, rows stored from
// the bottom row of the picture to the top, each row padded with zeros to a multiple of 4 bytes.
struct BgrFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Bytes of one padded 24-bit row.
inline int BgrRowBytes(int width)
{
    return (width * 3 + 3) / 4 * 4;
}

// Converts a picture of any format; alpha is dropped. A null image gives an empty frame.
BgrFrame ToBottomUpBgr(const QImage& image);
