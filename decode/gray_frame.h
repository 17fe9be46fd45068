#pragma once

#include <cstddef>
#include <vector>

#include "decode/decode_engine.h"

// Reduction of a colour frame in bottom-up bitmap layout to the gray image the decode engine
// reads: top row first, each row `stride` bytes, the width rounded up to a multiple of 4.

struct GrayFrame {
    int width = 0;  // the picture's width
    int stride = 0; // the image width the engine sees: width rounded up to a multiple of 4
    int height = 0;
    std::vector<unsigned char> pixels; // stride x height

    // The image as the engine reads it: stride pixels wide, padding columns included.
    GrayImageView View() const { return {pixels.data(), stride, height, stride}; }
};

// Gray value of one pixel: (G x 0.587 + R x 0.299) + B x 0.114 in double precision, added in
// that order and truncated, so (128, 128, 128) gives 127 and white stays 255.
inline unsigned char GrayOf(unsigned blue, unsigned green, unsigned red)
{
    return static_cast<unsigned char>((green * 0.587 + red * 0.299) + blue * 0.114);
}

// Source rows are padded to 4 bytes; pixels are blue, green, red (and an ignored fourth byte at
// 32 bits per pixel); 16 bits per pixel is RGB555, little-endian. The up to three padding
// columns at the right of each gray row repeat the row's last pixel, so the reader sees the
// edge of the picture continue rather than a made-up stripe.
//
// Returns false, leaving out empty, for other depths, a non-positive size, or an array shorter
// than the frame (byteCount): nothing beyond it is read.
bool PrepareGrayFrame(const unsigned char* pixels, std::size_t byteCount, int width, int height,
                      int bitsPerPixel, GrayFrame& out);
