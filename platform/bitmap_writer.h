#pragma once

#include <QByteArray>
#include <QString>

class QImage;

#include <array>
#include <cstddef>
#include <cstdint>

// The program's bitmap files, the camera's frame (ph.bmp) and the captured screen region
// (cs.bmp): a 14-byte file header, a 40-byte bitmap header, then the pixel rows bottom row
// first, each padded to a multiple of 4 bytes. All numbers are little-endian. Pictures are
// stored at 24 or 32 bits per pixel, so there is never a colour table.

inline constexpr int BitmapFileHeaderSize = 14;
inline constexpr int BitmapInfoHeaderSize = 40;
inline constexpr int BitmapHeadersSize = BitmapFileHeaderSize + BitmapInfoHeaderSize;

// Bytes in one stored row: width pixels of bitsPerPixel bits, padded to a multiple of 4 bytes.
constexpr std::int64_t BitmapRowBytes(std::int64_t width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The 40-byte bitmap header.
struct BitmapInfo {
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: rows bottom row first
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0; // uncompressed
    std::uint32_t imageSize = 0;   // bytes of pixels that follow the headers
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;

    int rowSize() const { return int(BitmapRowBytes(width, bitCount)); }
};

// Writes picture's pixels as a bitmap of bitCount 24 or 32 stores them: rows bottom row first,
// blue, green, red per pixel (and 0xff at 32 bits), each row padded with zeros to
// BitmapRowBytes. out holds BitmapRowBytes(width, bitCount) * height bytes. Transparency is
// dropped; a premultiplied picture is unpremultiplied first. False, with nothing written, when
// the picture cannot be converted (no memory for it).
bool WriteBottomUpRows(const QImage& picture, int bitCount, std::uint8_t* out);

// The 54 bytes that precede the pixels in the file; the pixels start right after them.
std::array<std::uint8_t, BitmapHeadersSize> BitmapFileHeaders(const BitmapInfo& info);

// Writes the headers and then pixelBytes bytes of pixels to path, replacing an existing file
// only once the new one is complete (a working file: see WriteFileAtomically). False when it
// cannot be written.
bool WriteBitmapFile(const QString& path, const BitmapInfo& info, const void* pixels,
                     std::size_t pixelBytes);
inline bool WriteBitmapFile(const QString& path, const BitmapInfo& info, const QByteArray& pixels)
{
    return WriteBitmapFile(path, info, pixels.constData(), std::size_t(pixels.size()));
}
