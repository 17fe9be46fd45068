#pragma once

#include <cstdint>
#include <vector>

#include "qrencode/qr_symbol.h"

// The picture of an encoded symbol: a square 8-bit gray raster, 0 for dark modules and 255 for
// light ones and the quiet zone, compressed as a baseline JPEG at quality 98.

inline constexpr int QrJpegQuality = 98;

// Quiet zone on each side, in modules: width / 10.
inline constexpr int QuietZoneModules(int width)
{
    return width / 10;
}

// Side of the picture in pixels: (width + 2 x quiet zone) x moduleSize.
inline constexpr int SymbolImageSide(int width, int moduleSize)
{
    return (width + 2 * QuietZoneModules(width)) * moduleSize;
}

// The pixel raster of an encoded record (side x side bytes, rows from the top); empty when the
// record holds no symbol or moduleSize is below 1.
std::vector<std::uint8_t> RenderSymbolPixels(const QrSymbol& symbol, int moduleSize);

// Compresses a side x side gray raster into jpeg. Returns false (jpeg emptied) on a library error.
bool CompressGrayJpeg(const std::uint8_t* pixels, int side, std::vector<std::uint8_t>& jpeg);

// WriteSymbolJpeg into memory: returns 1 and fills jpeg, or 0.
int WriteSymbolJpegToMemory(const QrSymbol* symbol, int moduleSize,
                            std::vector<std::uint8_t>& jpeg);
