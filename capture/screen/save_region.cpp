#include "capture/screen/save_region.h"

#include "capture/handoff/decode_frame.h"
#include "platform/atomic_file.h"

#include <QFile>

#include <cerrno>

#include <cstring>
#include <new>

int BitmapDepthClass(int depth)
{
    if (depth <= 1)
        return 1;
    if (depth <= 4)
        return 4;
    if (depth <= 8)
        return 8;
    if (depth <= 16)
        return 16;
    if (depth <= 24)
        return 24;
    return 32;
}

std::optional<BitmapInfo> MakeBitmapInfo(const QImage& bitmap)
{
    if (bitmap.isNull())
        return std::nullopt;
    BitmapInfo info;
    info.width = bitmap.width();
    info.height = bitmap.height();
    info.bitCount = BitmapDepthClass(bitmap.depth()) == 24 ? 24 : 32;
    info.imageSize = static_cast<std::uint32_t>(info.rowSize()) * info.height;
    return info;
}

QByteArray BitmapPixels(const QImage& bitmap, const BitmapInfo& info)
{
    if (bitmap.width() != info.width || bitmap.height() != info.height ||
        (info.bitCount != 24 && info.bitCount != 32))
        return {};
    // RGB32 lies in memory as blue, green, red, 0xff; BGR888 as blue, green, red.
    const QImage source =
        bitmap.convertToFormat(info.bitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    if (source.isNull())
        return {};
    QByteArray pixels;
    try {
        pixels = QByteArray(static_cast<qsizetype>(info.imageSize), '\0');
    } catch (const std::bad_alloc&) {
        return {};
    }
    const int rowSize = info.rowSize();
    const int used = info.width * info.bitCount / 8;
    for (int row = 0; row < info.height; ++row) {
        std::memcpy(pixels.data() + static_cast<qsizetype>(row) * rowSize,
                    source.constScanLine(info.height - 1 - row), used);
    }
    return pixels;
}

int SaveBitmapAndDecode(const QString& path, const BitmapInfo& info, const QImage& bitmap)
{
    const QByteArray pixels = BitmapPixels(bitmap, info);
    if (pixels.isEmpty())
        return ENOMEM;
    const auto headers = BitmapFileHeaders(info);
    const int error = WriteFileAtomically(
        QFile::encodeName(path).toStdString(),
        {{headers.data(), headers.size()}, {pixels.constData(), std::size_t(pixels.size())}},
        FileRole::WorkingFile);
    // The pixels are decoded from memory whether or not the file could be written, so a full
    // disk never leaves an older result standing as if it were this one's.
    DecodeFrame(reinterpret_cast<const unsigned char*>(pixels.constData()),
                static_cast<std::size_t>(pixels.size()), info.width, info.height, info.bitCount,
                DecodeSource::Screen);
    return error;
}
