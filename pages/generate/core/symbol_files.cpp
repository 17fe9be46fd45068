/*
 * Renders an encoded symbol as the bytes of a PNG, SVG or JPEG file, or as text for a terminal.
 * SymbolFileBytes() checks symbol, module size and margin once and then picks the renderer, so the
 * renderers rely on valid values. The margin is counted in modules and added on all four sides,
 * while moduleSize is the side of one module in pixels. Failure is an empty result throughout.
 */
#include "pages/generate/core/symbol_files.h"

#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"

#include <QBuffer>
#include <QImage>

#include <vector>

namespace {

// Beyond this side a JPEG cannot be written, and no use is served by a larger PNG.
constexpr int kLargestSide = 65500;

// QR Code sides run from 21 modules for version 1 to 177 for version 40, four more per version.
bool HoldsSymbol(const QrSymbol& symbol)
{
    return symbol.width >= 21 && symbol.width <= 177 && symbol.rows == symbol.width;
}

// Dark when inside the symbol and set; the quiet zone is light.
bool DarkAt(const QrSymbol& symbol, int margin, int y, int x)
{
    // Inside the quiet zone the shifted position is negative or beyond the width; the range tests
    // come first, so QrModuleDark() is not asked about such a position.
    const int row = y - margin;
    const int column = x - margin;
    return row >= 0 && column >= 0 && row < symbol.width && column < symbol.width &&
           QrModuleDark(symbol, row, column);
}

QByteArray PngBytes(const QrSymbol& symbol, int moduleSize, int margin)
{
    const int modules = symbol.width + 2 * margin;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_Mono);
    // Index 0 is white and 1 is black, so fill(0) lays down the background and quiet zone and only
    // dark modules need drawing.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < symbol.width; ++y)
        for (int x = 0; x < symbol.width; ++x)
            if (QrModuleDark(symbol, y, x))
                for (int py = 0; py < moduleSize; ++py)
                    for (int px = 0; px < moduleSize; ++px)
                        image.setPixel((x + margin) * moduleSize + px,
                                       (y + margin) * moduleSize + py, 1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QByteArray SvgBytes(const QrSymbol& symbol, int moduleSize, int margin)
{
    // One path: a horizontal run of dark modules is one rectangle of height 1, in module units.
    QByteArray path;
    for (int y = 0; y < symbol.width; ++y) {
        for (int x = 0; x < symbol.width;) {
            if (!QrModuleDark(symbol, y, x)) {
                ++x;
                continue;
            }
            int run = 1;
            // Extends the run to the last dark neighbour. Seven dark modules at the start of row 0
            // with margin 4 become "M4,4h7v1h-7z".
            while (x + run < symbol.width && QrModuleDark(symbol, y, x + run))
                ++run;
            path += "M" + QByteArray::number(x + margin) + "," + QByteArray::number(y + margin) +
                    "h" + QByteArray::number(run) + "v1h-" + QByteArray::number(run) + "z";
            x += run;
        }
    }
    // The viewBox counts modules while width and height count pixels, so the path does not depend
    // on moduleSize.
    const QByteArray modules = QByteArray::number(symbol.width + 2 * margin);
    const QByteArray side = QByteArray::number((symbol.width + 2 * margin) * moduleSize);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           side + "\" height=\"" + side + "\" viewBox=\"0 0 " + modules + " " + modules +
           "\" shape-rendering=\"crispEdges\">\n"
           "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
           "<path fill=\"#000000\" d=\"" +
           path + "\"/>\n</svg>\n";
}

QByteArray JpegBytes(const QrSymbol& symbol, int moduleSize, int margin)
{
    const int modules = symbol.width + 2 * margin;
    const int side = modules * moduleSize;
    // The size is computed in size_t because the largest side, 65500, squared is about 4.29
    // billion and exceeds a 32-bit int. All pixels start white.
    std::vector<std::uint8_t> pixels(std::size_t(side) * side, 255);
    // Dividing by moduleSize maps a pixel to its module: at size 5, pixels 20 to 24 fall in module
    // 4, the first one inside a margin of 4.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (DarkAt(symbol, margin, y / moduleSize, x / moduleSize))
                pixels[std::size_t(y) * side + x] = 0;
    std::vector<std::uint8_t> jpeg;
    if (!CompressGrayJpeg(pixels.data(), side, jpeg))
        return {};
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
}

} // namespace

// Goes by the ending alone, in either case; a name with another ending or none gives nullopt.
std::optional<SymbolFileType> SymbolFileTypeOf(const QString& fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        return SymbolFileType::Jpeg;
    if (lower.endsWith(QLatin1String(".png")))
        return SymbolFileType::Png;
    if (lower.endsWith(QLatin1String(".svg")))
        return SymbolFileType::Svg;
    return std::nullopt;
}

int DefaultMarginModules(SymbolFileType type, int width)
{
    // Only the JPEG margin depends on the symbol's width.
    return type == SymbolFileType::Jpeg ? QuietZoneModules(width) : kStandardMarginModules;
}

QByteArray SymbolFileBytes(const QrSymbol& symbol, SymbolFileType type, int moduleSize, int margin)
{
    // The product is widened to 64 bits so that a large moduleSize cannot overflow before the
    // comparison. Width 177 with margin 4 makes 185 modules: size 354 gives 65490 and passes, 355
    // gives 65675 and is refused.
    if (!HoldsSymbol(symbol) || moduleSize < 1 || margin < 0 ||
        qint64(symbol.width + 2 * margin) * moduleSize > kLargestSide)
        return {};
    switch (type) {
    case SymbolFileType::Png:
        return PngBytes(symbol, moduleSize, margin);
    case SymbolFileType::Svg:
        return SvgBytes(symbol, moduleSize, margin);
    case SymbolFileType::Jpeg:
        break;
    }
    return JpegBytes(symbol, moduleSize, margin);
}

QString SymbolHalfBlocks(const QrSymbol& symbol, int margin)
{
    if (!HoldsSymbol(symbol) || margin < 0)
        return {};
    // Each character holds an upper and a lower module. Light modules are inked and dark ones
    // left blank, so on the usual light-on-dark terminal the symbol shows dark on light.
    const int modules = symbol.width + 2 * margin;
    QString text;
    // Takes two module rows per text line: width 21 with margin 4 makes 29 rows and so 15 lines of
    // 29 characters.
    for (int y = 0; y < modules; y += 2) {
        for (int x = 0; x < modules; ++x) {
            const bool upperLight = !DarkAt(symbol, margin, y, x);
            // With an odd number of rows the last line has no lower module; treating it as not
            // light leaves that half blank, so nothing is inked below the symbol.
            const bool lowerLight = y + 1 < modules ? !DarkAt(symbol, margin, y + 1, x) : false;
            if (upperLight && lowerLight)
                text += QChar(0x2588); // full block
            else if (upperLight)
                text += QChar(0x2580); // upper half
            else if (lowerLight)
                text += QChar(0x2584); // lower half
            else
                text += QLatin1Char(' ');
        }
        text += QLatin1Char('\n');
    }
    return text;
}
