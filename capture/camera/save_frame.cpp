#include "capture/camera/save_frame.h"

#include "capture/camera/frame_file.h"
#include "capture/handoff/decode_frame.h"
#include "platform/atomic_file.h"
#include "platform/bitmap_writer.h"
#include "platform/notify.h"

#include <QFile>

#include <cstring>
#include <mutex>
#include <utility>

namespace {

std::mutex lastFrameLock;
GrabbedFrame& LastFrame()
{
    static GrabbedFrame frame;
    return frame;
}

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

// Writes the frame file, keeps the picture for the page and announces it; returns the errno
// value that kept the file from being written, or 0.
int SaveFrame(const std::uint8_t* pixels, std::size_t pixelBytes, int width, int height,
              const QString& path)
{
    ResetDecodeResultCount();
    const auto headers = FrameFileHeader(width, height, std::uint32_t(pixelBytes));
    const int error = WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                          {{headers.data(), headers.size()}, {pixels, pixelBytes}},
                                          FileRole::WorkingFile);
    {
        std::lock_guard lock(lastFrameLock);
        LastFrame() = {PictureOfRows(pixels, pixelBytes, width, height), error};
    }
    PostNotify(NOTIFY_FRAME_SAVED);
    return error;
}

} // namespace

int SaveFrameAndDecode(const std::uint8_t* pixels, std::size_t pixelBytes, int width, int height,
                       const QString& path)
{
    const int error = SaveFrame(pixels, pixelBytes, width, height, path);
    DecodeFrame(pixels, pixelBytes, width, height, 24, DecodeSource::Camera);
    return error;
}

int SaveFrameAndDecode(const BgrFrame& frame, const GrayFrame& gray, const QString& path)
{
    const int error =
        SaveFrame(frame.pixels.data(), frame.pixels.size(), frame.width, frame.height, path);
    DecodeGrayFrame(gray, DecodeSource::Camera);
    return error;
}

GrabbedFrame TakeLastFrame()
{
    std::lock_guard lock(lastFrameLock);
    return std::exchange(LastFrame(), GrabbedFrame{});
}
