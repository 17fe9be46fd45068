#pragma once

#include <QImage>
#include <QtGlobal>

class QIODevice;

// A JPEG read with libjpeg straight to 8-bit gray: a large photo takes a byte a pixel instead of
// the four of a colour picture, and libjpeg skips the colour planes' transforms.

enum class JpegGrayStatus {
    Read,
    TooLarge, // larger than allowed even at an eighth of its size, or memory not had
    NotGray,  // CMYK or another colour space libjpeg does not reduce to gray
    Damaged,  // libjpeg gave up on the data
};

struct JpegGray {
    JpegGrayStatus status = JpegGrayStatus::Damaged;
    // Format_Grayscale8, at the largest of full, half, quarter and eighth size that has at most
    // maxPixels pixels. Data that ends early gives a picture whose missing part is gray, as Qt's
    // reader gives it.
    QImage gray;
};

// Reads the JPEG from the device's current position.
JpegGray ReadJpegGray(QIODevice& device, qint64 maxPixels);
