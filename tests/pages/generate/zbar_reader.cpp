/*
 * Loads an image file, packs it into an 8-bit gray plane and passes that to the shared libzbar
 * scan; an image Qt cannot load gives an empty list.
 */
#include "tests/pages/generate/zbar_reader.h"
#include "tests/common/zbar_scan.h"

#include <QImage>

#include <cstring>

QList<QByteArray> ReadQrCodes(const QString& imagePath)
{
    QList<QByteArray> found;
    QImage image(imagePath);
    if (image.isNull())
        return found;
    image = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = image.width();
    const int height = image.height();
    QByteArray gray(width * height, '\0');
    // QImage pads scan lines to multiples of four bytes, so rows are copied singly.
    for (int y = 0; y < height; ++y)
        memcpy(gray.data() + y * width, image.constScanLine(y), size_t(width));

    for (const std::string& data :
         ScanQrWithZbar(reinterpret_cast<const unsigned char*>(gray.constData()), width, height))
        found.append(QByteArray(data.data(), int(data.size())));
    return found;
}
