#include "platform/bitmap_writer.h"

#include "platform/atomic_file.h"

#include <QFile>
#include <QImage>

#include <cstring>

namespace {

// Writes value little-endian into the bytes at `at` onwards.
template <typename T> std::uint8_t* Put(std::uint8_t* at, T value)
{
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        *at++ = static_cast<std::uint8_t>(bits >> (8 * i));
    return at;
}

} // namespace

std::array<std::uint8_t, BitmapHeadersSize> BitmapFileHeaders(const BitmapInfo& info)
{
    const std::uint32_t offset = BitmapHeadersSize; // no colour table
    std::array<std::uint8_t, BitmapHeadersSize> bytes{};
    std::uint8_t* at = bytes.data();
    *at++ = 'B';
    *at++ = 'M';
    at = Put<std::uint32_t>(at, offset + info.imageSize); // file size
    at = Put<std::uint16_t>(at, 0);                       // reserved
    at = Put<std::uint16_t>(at, 0);                       // reserved
    at = Put<std::uint32_t>(at, offset);
    at = Put<std::uint32_t>(at, BitmapInfoHeaderSize);
    at = Put(at, info.width);
    at = Put(at, info.height);
    at = Put(at, info.planes);
    at = Put(at, info.bitCount);
    at = Put(at, info.compression);
    at = Put(at, info.imageSize);
    at = Put(at, info.xPelsPerMeter);
    at = Put(at, info.yPelsPerMeter);
    at = Put(at, info.colorsUsed);
    Put(at, info.colorsImportant);
    return bytes;
}

bool WriteBottomUpRows(const QImage& picture, int bitCount, std::uint8_t* out)
{
    // 0xAARRGGBB words give the bytes we need in one fixed place whatever the source format;
    // a 32-bit row is then the words as they lie in memory, blue, green, red, 0xff. ARGB32's
    // alpha would be copied there, so only the 24-bit rows, which skip it, take it unconverted.
    const QImage::Format format = picture.format();
    const bool direct =
        format == QImage::Format_RGB32 || (bitCount == 24 && format == QImage::Format_ARGB32);
    const QImage source = direct ? picture : picture.convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        return false;
    const int width = source.width();
    const int height = source.height();
    const auto rowBytes = std::size_t(BitmapRowBytes(width, bitCount));
    const std::size_t used = std::size_t(width) * std::size_t(bitCount / 8);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out + std::size_t(height - 1 - y) * rowBytes;
        if (bitCount == 32) {
            std::memcpy(row, source.constScanLine(y), used);
        } else {
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            std::uint8_t* at = row;
            for (int x = 0; x < width; ++x) {
                const QRgb rgb = in[x];
                at[0] = static_cast<std::uint8_t>(qBlue(rgb));
                at[1] = static_cast<std::uint8_t>(qGreen(rgb));
                at[2] = static_cast<std::uint8_t>(qRed(rgb));
                at += 3;
            }
        }
        std::memset(row + used, 0, rowBytes - used);
    }
    return true;
}

bool WriteBitmapFile(const QString& path, const BitmapInfo& info, const void* pixels,
                     std::size_t pixelBytes)
{
    const auto headers = BitmapFileHeaders(info);
    return WriteFileAtomically(QFile::encodeName(path).toStdString(),
                               {{headers.data(), headers.size()}, {pixels, pixelBytes}},
                               FileRole::WorkingFile) == 0;
}
