#include "tests/decode/gray_image.h"

GrayImage GrayFromQImage(const QImage& image)
{
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    GrayImage out;
    out.width = g.width();
    out.height = g.height();
    out.pixels.resize(std::size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const uchar* line = g.constScanLine(y);
        std::copy(line, line + out.width, out.pixels.begin() + std::ptrdiff_t(y) * out.width);
    }
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string RecordText(const DecodeResult& r)
{
    return std::to_string(r.qrVersion) + "/" + std::to_string(r.qrEccLevel) + "/" +
           Hex(std::string(r.data, std::size_t(r.dataLength)));
}
