#include "capture/camera/save_frame.h"

#include "capture/camera/frame_file.h"
#include "capture/handoff/decode_service.h"
#include "platform/atomic_file.h"
#include "platform/bitmap_writer.h"

#include <QFile>
#include <QImage>

#include <cstring>

namespace {

// The picture of 24-bit rows stored bottom row first, each padded to 4 bytes; null when the
// bytes are too few for the size.
QImage PictureOfRows(const std::uint8_t* pixels, std::size_t pixelBytes, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const auto rowSize = std::size_t(BitmapRowBytes(width, 24));
    if (pixelBytes < rowSize * std::size_t(height))
        return {};
    QImage picture(width, height, QImage::Format_BGR888);
    if (picture.isNull())
        return {};
    for (int row = 0; row < height; ++row)
        std::memcpy(picture.scanLine(height - 1 - row), pixels + rowSize * std::size_t(row),
                    std::size_t(width) * 3);
    return picture;
}

// Writes the frame file; returns the errno value that kept it from being written, or 0.
int SaveFrame(const std::uint8_t* pixels, std::size_t pixelBytes, int width, int height,
              const QString& path)
{
    const auto headers = FrameFileHeader(width, height, std::uint32_t(pixelBytes));
    return WriteFileAtomically(QFile::encodeName(path).toStdString(),
                               {{headers.data(), headers.size()}, {pixels, pixelBytes}},
                               FileRole::WorkingFile);
}

} // namespace

int SaveFrameAndDecode(const std::uint8_t* pixels, std::size_t pixelBytes, int width, int height,
                       const QString& path, DecodeService* decoder)
{
    const int error = SaveFrame(pixels, pixelBytes, width, height, path);
    if (decoder != nullptr)
        decoder->DecodeFrame(pixels, pixelBytes, width, height, 24, DecodeSource::Camera,
                             PictureOfRows(pixels, pixelBytes, width, height), error);
    return error;
}

int SaveFrameAndDecode(const BgrFrame& frame, const GrayFrame& gray, const QString& path,
                       DecodeService* decoder)
{
    const int error =
        SaveFrame(frame.pixels.data(), frame.pixels.size(), frame.width, frame.height, path);
    if (decoder != nullptr) {
        // The gray rows may be padded beyond the frame's width: the decode reads the frame's own.
        const QImage view(gray.pixels.data(), gray.width, gray.height, gray.stride,
                          QImage::Format_Grayscale8);
        decoder->DecodeGray(
            DecodeSource::Camera, view,
            PictureOfRows(frame.pixels.data(), frame.pixels.size(), frame.width, frame.height),
            error);
    }
    return error;
}
