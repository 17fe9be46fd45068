#include "platform/bitmap_writer.h"

#include "platform/atomic_file.h"

#include <QFile>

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

bool WriteBitmapFile(const QString& path, const BitmapInfo& info, const void* pixels,
                     std::size_t pixelBytes)
{
    const auto headers = BitmapFileHeaders(info);
    return WriteFileAtomically(QFile::encodeName(path).toStdString(),
                               {{headers.data(), headers.size()}, {pixels, pixelBytes}},
                               FileRole::WorkingFile) == 0;
}
