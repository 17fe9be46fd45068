/*
 * Turns a picture into a bitmap file: the header, made first, fixes row and buffer sizes, the
 * pixel copy is checked against it, and headers and pixels then go out in one atomic write.
 */
#include "capture/screen/save_region.h"

#include "platform/atomic_file.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <new>

std::optional<BitmapInfo> MakeBitmapInfo(const QImage& bitmap)
{
    if (bitmap.isNull())
        return std::nullopt;
    BitmapInfo info;
    info.width = bitmap.width();
    info.height = bitmap.height();
    info.bitCount = bitmap.depth() == 24 ? 24 : 32;
    info.imageSize = static_cast<std::uint32_t>(info.rowSize()) * info.height;
    return info;
}

QByteArray BitmapPixels(const QImage& bitmap, const BitmapInfo& info)
{
    // The needed size is worked out in 64 bits, so an imageSize that wrapped round in 32 bits
    // shows up as too small here, before rows are written past the buffer's end.
    if (bitmap.width() != info.width || bitmap.height() != info.height ||
        (info.bitCount != 24 && info.bitCount != 32) ||
        info.imageSize < std::uint64_t(info.rowSize()) * std::uint64_t(info.height))
        return {};
    QByteArray pixels;
    try {
        pixels = QByteArray(static_cast<qsizetype>(info.imageSize), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!WriteBottomUpRows(bitmap, info.bitCount, reinterpret_cast<std::uint8_t*>(pixels.data())))
        return {};
    return pixels;
}

int SaveBitmap(const QString& path, const BitmapInfo& info, const QImage& bitmap)
{
    const QByteArray pixels = BitmapPixels(bitmap, info);
    // A picture that doesn't match info ends here too, not just a failed allocation.
    if (pixels.isEmpty())
        return ENOMEM;
    const auto headers = BitmapFileHeaders(info);
    return WriteFileAtomically(
        QFile::encodeName(path).toStdString(),
        {{headers.data(), headers.size()}, {pixels.constData(), std::size_t(pixels.size())}},
        FileRole::WorkingFile);
}
