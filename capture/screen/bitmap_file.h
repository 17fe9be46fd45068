#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

// A captured screen region as a bitmap file ("cs.bmp"): a 14-byte file header, a 40-byte
// bitmap header, then the pixel rows bottom row first, each padded to a multiple of 4 bytes.

inline constexpr int BitmapFileHeaderSize = 14;
inline constexpr int BitmapInfoHeaderSize = 40;

// The 40-byte bitmap header. Pictures are always stored at 24 or 32 bits per pixel, so there
// is never a colour table.
struct BitmapInfo {
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: rows bottom row first
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0; // uncompressed
    std::uint32_t imageSize = 0;   // row size x height
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;

    int rowSize() const { return ((width * bitCount + 31) / 32) * 4; }
};

// The storage class of a depth: 1 stays 1, up to 4 gives 4, up to 8 gives 8, up to 16 gives
// 16, up to 24 gives 24, anything larger 32.
int BitmapDepthClass(int depth);

// The header for a picture. A picture of class 24 is stored at 24 bits per pixel; every other
// one at 32, so that the decoder reads it correctly. None for a null picture.
std::optional<BitmapInfo> MakeBitmapInfo(const QImage& bitmap);

// The picture's pixels in the layout info describes: blue, green, red (and a fourth byte at 32
// bits per pixel), rows bottom row first, padded. Empty when the buffer cannot be had.
QByteArray BitmapPixels(const QImage& bitmap, const BitmapInfo& info);

// The 54 bytes that precede the pixels in the file.
QByteArray BitmapFileHeaders(const BitmapInfo& info);

// Writes the file, replacing an existing one only once the new one is complete. False when it
// cannot be written.
bool WriteBitmapFile(const QString& path, const BitmapInfo& info, const QByteArray& pixels);

// Writes the picture to path and decodes the same pixels, which posts NOTIFY_NO_RESULT or
// NOTIFY_RESULTS to the decode page. Nothing is decoded when the file cannot be written.
void SaveBitmapAndDecode(const QString& path, const BitmapInfo& info, const QImage& bitmap);
