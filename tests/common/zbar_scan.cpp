/*
 * Hands gray pixels to a libzbar scanner set up for QR codes alone and collects the bytes of each
 * symbol found. The file variant loads a picture with Qt, packs its rows tightly and goes through
 * the same scan.
 */
#include "tests/common/zbar_scan.h"

#include <algorithm>

#include <QImage>
#include <QString>

#include <zbar.h>

std::vector<std::string> ScanQrWithZbar(const unsigned char* gray, int width, int height)
{
    using namespace zbar; // zbar.h puts its C interface in this namespace when read as C++
    std::vector<std::string> found;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // Switching every symbology off must come first; after the next line it would turn QR off
    // again.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(width), unsigned(height));
    // Without a cleanup handler the pixels stay the caller's and must outlive the scan.
    zbar_image_set_data(image, gray, std::size_t(width) * std::size_t(height), nullptr);
    if (zbar_scan_image(scanner, image) > 0) {
        // Passing the length keeps zero bytes inside the data.
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
            found.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

std::vector<std::string> ScanQrFileWithZbar(const std::string& path)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_Grayscale8);
    // Rows one after the other, without the scan lines' padding.
    const int width = image.width(), height = image.height();
    std::vector<unsigned char> gray(std::size_t(width) * std::size_t(height));
    // Qt aligns scan lines to four bytes: at width 29 a line takes 32, of which 29 are copied.
    for (int y = 0; y < height; ++y)
        std::copy_n(image.constScanLine(y), width, gray.begin() + std::ptrdiff_t(y) * width);
    return ScanQrWithZbar(gray.data(), width, height);
}
