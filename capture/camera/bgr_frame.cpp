#include "capture/camera/bgr_frame.h"

BgrFrame ToBottomUpBgr(const QImage& image)
{
    BgrFrame frame;
    if (image.isNull())
        return frame;

    // 0xAARRGGBB words give the bytes we need in one fixed place whatever the source format.
    const QImage source =
        (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
            ? image
            : image.convertToFormat(QImage::Format_RGB32);
    frame.width = source.width();
    frame.height = source.height();
    const int rowBytes = BgrRowBytes(frame.width);
    frame.pixels.assign(static_cast<std::size_t>(rowBytes) * frame.height, 0);

    for (int y = 0; y < frame.height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        std::uint8_t* out =
            frame.pixels.data() + static_cast<std::size_t>(frame.height - 1 - y) * rowBytes;
        for (int x = 0; x < frame.width; ++x) {
            const QRgb rgb = in[x];
            out[0] = static_cast<std::uint8_t>(qBlue(rgb));
            out[1] = static_cast<std::uint8_t>(qGreen(rgb));
            out[2] = static_cast<std::uint8_t>(qRed(rgb));
            out += 3;
        }
    }
    return frame;
}
