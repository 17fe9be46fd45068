#include "tests/pages/generate/zbar_reader.h"

#include <QImage>

#include <cstring>

#include <zbar.h>

using namespace zbar;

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
    for (int y = 0; y < height; ++y)
        memcpy(gray.data() + y * width, image.constScanLine(y), size_t(width));

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t* zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(width), unsigned(height));
    zbar_image_set_data(zimage, gray.constData(), size_t(gray.size()), nullptr);
    if (zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(zimage); symbol != nullptr;
             symbol = zbar_symbol_next(symbol))
            found.append(
                QByteArray(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol))));
    }
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return found;
}
