#include "capture/camera/frame_file.h"

#include "platform/atomic_file.h"

#include <QFile>

namespace {

void Put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

std::array<std::uint8_t, kFrameFileHeaderBytes> FrameFileHeader(int width, int height,
                                                                std::uint32_t pixelBytes)
{
    std::array<std::uint8_t, kFrameFileHeaderBytes> header{};
    std::uint8_t* h = header.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, kFrameFileHeaderBytes + pixelBytes); // file size
    Put32(h + 10, kFrameFileHeaderBytes);             // offset of the pixels
    Put32(h + 14, 40);                                // bitmap header size
    Put32(h + 18, static_cast<std::uint32_t>(width));
    Put32(h + 22, static_cast<std::uint32_t>(height));
    Put16(h + 26, 1);  // planes
    Put16(h + 28, 24); // bits per pixel
    Put32(h + 34, pixelBytes);
    // Reserved words, compression, resolutions and colour counts stay 0.
    return header;
}

bool WriteFrameFile(const QString& path, const std::uint8_t* pixels, std::size_t pixelBytes,
                    int width, int height)
{
    const auto header = FrameFileHeader(width, height, static_cast<std::uint32_t>(pixelBytes));
    return WriteFileAtomically(QFile::encodeName(path).toStdString(),
                               {{header.data(), header.size()}, {pixels, pixelBytes}},
                               FileRole::WorkingFile) == 0;
}
