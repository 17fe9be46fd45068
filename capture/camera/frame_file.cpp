#include "capture/camera/frame_file.h"

namespace {

// 24 bits per pixel, height positive (rows bottom row first), pixelBytes the size of the sample
// as grabbed.
BitmapInfo FrameBitmapInfo(int width, int height, std::uint32_t pixelBytes)
{
    BitmapInfo info;
    info.width = width;
    info.height = height;
    info.bitCount = 24;
    info.imageSize = pixelBytes;
    return info;
}

} // namespace

std::array<std::uint8_t, BitmapHeadersSize> FrameFileHeader(int width, int height,
                                                            std::uint32_t pixelBytes)
{
    return BitmapFileHeaders(FrameBitmapInfo(width, height, pixelBytes));
}

bool WriteFrameFile(const QString& path, const std::uint8_t* pixels, std::size_t pixelBytes,
                    int width, int height)
{
    return WriteBitmapFile(path, FrameBitmapInfo(width, height, std::uint32_t(pixelBytes)), pixels,
                           pixelBytes);
}
