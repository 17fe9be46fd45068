/*
 * Makes 8-bit gray pictures for the decoder tests, distorts them and puts decoded records into
 * comparable text. A picture starts as a QImage, an encoded symbol, a module grid or a blank
 * canvas, and can then be turned, warped, pasted or passed through JPEG. Throughout, pixels holds
 * width * height bytes, top row first and with no padding between rows, and 0 is black.
 * BottomUpFrame leaves that layout for the padded, bottom-up one that frame preparation takes.
 * Paste alone changes a picture it is given; the other transformations return a new one.
 */
#include "tests/decode/gray_image.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "decode/geometry.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"
#include "qrencode/symbol_matrix.h"

GrayImage GrayFromQImage(const QImage& image)
{
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    GrayImage out;
    out.width = g.width();
    out.height = g.height();
    out.pixels.resize(std::size_t(out.width) * out.height);
    // QImage aligns its scan lines to 4 bytes, so a width of 5 has 8-byte lines. Copying row by
    // row drops that padding.
    for (int y = 0; y < out.height; ++y) {
        const uchar* line = g.constScanLine(y);
        std::copy(line, line + out.width, out.pixels.begin() + std::ptrdiff_t(y) * out.width);
    }
    return out;
}

GrayImage SymbolImage(const QrSymbol& symbol, int moduleSize)
{
    GrayImage out;
    out.width = out.height = SymbolImageSide(symbol.width, moduleSize);
    const std::vector<std::uint8_t> raster = RenderSymbolPixels(symbol, moduleSize);
    out.pixels.assign(raster.begin(), raster.end());
    return out;
}

GrayImage EncodeSymbolImage(const std::string& text, int moduleSize, int version, int level)
{
    const QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    symbol->versionOption = version;
    symbol->levelOption = level;
    // The length is passed explicitly, so text may contain zero bytes. A failure throws instead of
    // returning a picture that a test could mistake for a symbol.
    if (EncodeQrSymbol(symbol.get(), text.data(), int(text.size())) != QrStatusOk)
        throw std::runtime_error("encoding \"" + text.substr(0, 40) +
                                 "\" failed: " + symbol->errorText);
    return SymbolImage(*symbol, moduleSize);
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up cannot give a negative index: 0xE3
    // gives 14 and 3, hence "E3".
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string RecordText(const DecodeResult& r)
{
    // Data is taken by length, so zero bytes inside it are kept. Version 2, level 1 and data "AB"
    // give "2/1/4142".
    return std::to_string(r.qrVersion) + "/" + std::to_string(r.qrEccLevel) + "/" +
           Hex(std::string(r.data, std::size_t(r.dataLength)));
}

GrayImage Blank(int width, int height, unsigned char value)
{
    GrayImage out;
    out.width = width;
    out.height = height;
    // Negative sizes give no pixels, though width and height keep the values passed in. Widening
    // before the product avoids int overflow.
    out.pixels.assign(std::size_t(std::max(0, width)) * std::size_t(std::max(0, height)), value);
    return out;
}

GrayImage RenderModules(const ModuleGrid& grid, int moduleSize, int quiet)
{
    // The quiet zone counts on both sides: 21 modules with quiet 4 and moduleSize 3 give 29 * 3 =
    // 87 pixels, and module (0, 0) starts at pixel (12, 12).
    const int side = (grid.size + 2 * quiet) * moduleSize;
    GrayImage out = Blank(side, side);
    for (int r = 0; r < grid.size; ++r)
        for (int c = 0; c < grid.size; ++c) {
            if (!grid.dark(r, c))
                continue;
            for (int y = 0; y < moduleSize; ++y)
                for (int x = 0; x < moduleSize; ++x)
                    out.pixels[std::size_t((quiet + r) * moduleSize + y) * side +
                               std::size_t((quiet + c) * moduleSize + x)] = 0;
        }
    return out;
}

GrayImage RotateQuarter(const GrayImage& image, int quarterTurns)
{
    GrayImage out = image;
    // The remainder is brought into 0..3, so -1 becomes three turns. Each turn is clockwise: the
    // top-left pixel goes to row 0, column height - 1, the top-right corner.
    for (int t = 0; t < ((quarterTurns % 4) + 4) % 4; ++t) {
        GrayImage turned = Blank(out.height, out.width);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                turned.pixels[std::size_t(x) * turned.width + std::size_t(out.height - 1 - y)] =
                    out.pixels[std::size_t(y) * out.width + std::size_t(x)];
        out = std::move(turned);
    }
    return out;
}

double SampleBilinear(const GrayImage& image, double x, double y)
{
    // Pixel centres lie at half coordinates, so (0.5, 0.5) returns pixel (0, 0) unblended. For x =
    // 2.25, sx is 1.75: a quarter of column 1 and three quarters of column 2. Floor, unlike a
    // cast, keeps the weights within 0..1 left of the first centre.
    const double sx = x - 0.5, sy = y - 0.5;
    const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
    const double fx = sx - x0, fy = sy - y0;
    auto at = [&](int xx, int yy) -> double {
        if (xx < 0 || yy < 0 || xx >= image.width || yy >= image.height)
            return 255;
        return image.pixels[std::size_t(yy) * image.width + std::size_t(xx)];
    };
    return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
           fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
}

bool CanvasToImage(const GrayImage& image, const PointF corners[4], Perspective& back)
{
    const double w = image.width, h = image.height;
    // The caller's corners must follow this order: top left, top right, bottom right, bottom left.
    const PointF src[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    return Perspective::FromQuads(corners, src, back);
}

GrayImage Warp(const GrayImage& image, int width, int height, const PointF corners[4])
{
    // Canvas pixel -> source pixel, through the inverse of the corner mapping.
    const double w = image.width, h = image.height;
    Perspective back;
    GrayImage out = Blank(width, height);
    if (!CanvasToImage(image, corners, back))
        return out;
    // Going from canvas to source gives each covered canvas pixel a value, where mapping source
    // pixels forward could leave holes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const PointF p = back.Map(x + 0.5, y + 0.5);
            // The half-pixel margin lets edges blend into white, which is reached exactly at -0.5
            // and w + 0.5. Written as a negated test, it also rejects NaN coordinates.
            if (!(p.x >= -0.5 && p.y >= -0.5 && p.x < w + 0.5 && p.y < h + 0.5))
                continue;
            out.pixels[std::size_t(y) * width + std::size_t(x)] =
                static_cast<unsigned char>(SampleBilinear(image, p.x, p.y) + 0.5);
        }
    return out;
}

void Paste(GrayImage& canvas, const GrayImage& image, int x, int y)
{
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            // Parts outside the canvas are clipped: with x = -2, image column 2 lands in canvas
            // column 0.
            const int cx = x + c, cy = y + r;
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height)
                continue;
            canvas.pixels[std::size_t(cy) * canvas.width + std::size_t(cx)] =
                image.pixels[std::size_t(r) * image.width + std::size_t(c)];
        }
}

GrayImage JpegRoundTrip(const GrayImage& image, int quality)
{
    // The QImage uses the pixels in place, so image must outlive it. The explicit line length is
    // needed because Qt would otherwise expect 4-byte aligned rows.
    QImage q(image.pixels.data(), image.width, image.height, image.width,
             QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    q.save(&buffer, "JPG", quality);
    return GrayFromQImage(QImage::fromData(bytes, "JPG"));
}

std::vector<unsigned char> BottomUpFrame(const GrayImage& picture, int bitsPerPixel,
                                         unsigned char fourth)
{
    // Only 24 and 32 bits fit here, as three colour bytes are written for each pixel. Width 5
    // gives rows of 16 or 20 bytes; the padding keeps the 0xEE filler.
    const int b = bitsPerPixel / 8;
    const std::size_t rowBytes = (std::size_t(picture.width) * b + 3) / 4 * 4;
    std::vector<unsigned char> frame(rowBytes * std::size_t(picture.height), 0xEE);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            unsigned char* p =
                frame.data() + rowBytes * std::size_t(picture.height - 1 - y) + std::size_t(x) * b;
            p[0] = p[1] = p[2] = picture.pixels[std::size_t(y) * picture.width + x];
            if (b == 4)
                p[3] = fourth;
        }
    return frame;
}
