/*
 * Converts a picture into padded bottom-up BGR rows; width and height stay 0 unless the conversion
 * succeeds.
 */
#include "capture/camera/bgr_frame.h"

#include "platform/bitmap_writer.h"

BgrFrame ToBottomUpBgr(const QImage& image)
{
    BgrFrame frame;
    if (image.isNull())
        return frame;
    // Padding counts: 5 pixels take 16 bytes, not 15.
    frame.pixels.resize(std::size_t(BitmapRowBytes(image.width(), 24)) *
                        std::size_t(image.height()));
    if (!WriteBottomUpRows(image, 24, frame.pixels.data())) {
        frame.pixels.clear();
        return frame;
    }
    frame.width = image.width();
    frame.height = image.height();
    return frame;
}
