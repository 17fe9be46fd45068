#pragma once

#include <zbar.h>

#include <cstdint>

// One scan of an 8-bit gray picture (top row first) by libzbar alone, QR Code only, set up as
// the decode engine sets it up: the yardstick the camera benchmarks measure against. Returns
// zbar's symbol count.
inline int BareZbarScan(std::uint8_t* gray, int width, int height)
{
    // zbar.h declares its C interface inside namespace zbar when included from C++.
    using namespace zbar;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_X_DENSITY, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_Y_DENSITY, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar_image_set_data(image, gray, static_cast<unsigned long>(width) * height, nullptr);
    const int found = zbar_scan_image(scanner, image);
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}
