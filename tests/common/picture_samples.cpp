/*
 * Makes pictures to decode: symbols from the project's encoder as black squares on white, and
 * photo-like backgrounds computed from a seed. A background can be built in memory, with codes
 * painted in afterwards, or streamed to a JPEG file. The streaming path makes a small background
 * first, then enlarges it, adds grain and overlays the codes one row at a time, so its memory use
 * grows with the width and not with the full area.
 */
#include "tests/common/picture_samples.h"

#include "qrencode/qr_symbol.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kQuietModules = 4;

} // namespace

QImage CodePicture(const CodeToDraw& code)
{
    QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    // hanzi wins when both flags are set; with neither, the bytes go in as they are.
    symbol->inputMode = code.hanzi ? QrInputGb2312 : code.utf8Eci ? QrInputUtf8 : QrInputBytes;
    symbol->versionOption = code.version;
    symbol->levelOption = code.level == 0 ? -1 : code.level;
    QImage picture;
    if (EncodeQrSymbol(symbol.get(), code.bytes.constData(), int(code.bytes.size())) ==
        QrStatusOk) {
        // At 4 pixels a module, a symbol 21 modules wide gives (21 + 8) * 4 = 116 pixels a side.
        const int side = (symbol->width + 2 * kQuietModules) * code.moduleSize;
        picture = WhitePicture(side, side);
        for (int row = 0; row < symbol->rows; ++row) {
            // Each module row is painted as moduleSize identical scan lines, straight into the
            // 32-bit pixels.
            for (int dy = 0; dy < code.moduleSize; ++dy) {
                auto* line = reinterpret_cast<QRgb*>(
                    picture.scanLine((row + kQuietModules) * code.moduleSize + dy));
                for (int column = 0; column < symbol->width; ++column)
                    if (QrModuleDark(*symbol, row, column))
                        std::fill_n(line + (column + kQuietModules) * code.moduleSize,
                                    code.moduleSize, qRgb(0, 0, 0));
            }
        }
    }
    return picture;
}

QImage WhitePicture(int width, int height)
{
    // A new QImage holds uninitialised pixels, so the fill is needed.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

QImage PhotoLikePicture(int width, int height, std::uint32_t seed)
{
    // Every random value below comes from this one generator, so adding, removing or reordering
    // draws changes the picture a seed gives.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QImage picture(width, height, QImage::Format_RGB32);

    // Gradients: per channel a sum of a slow wave across and a slow wave down.
    double phase[3][2], frequency[3][2];
    for (auto& channel : phase)
        for (double& p : channel)
            p = unit(rng) * 6.283;
    // Each wave runs through 0.5 to 2.5 periods over the full width or height.
    for (auto& channel : frequency)
        for (double& f : channel)
            f = (0.5 + 2.0 * unit(rng)) * 6.283;
    // The waves are worked out once per column and once per row, then only added per pixel, which
    // saves a sine for every pixel.
    std::vector<double> across(std::size_t(width) * 3), down(std::size_t(height) * 3);
    for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < width; ++x)
            across[std::size_t(x) * 3 + c] =
                45 * std::sin(frequency[c][0] * x / width + phase[c][0]);
        for (int y = 0; y < height; ++y)
            down[std::size_t(y) * 3 + c] =
                45 * std::sin(frequency[c][1] * y / height + phase[c][1]);
    }
    std::uniform_int_distribution<int> noise(-10, 10);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int channel[3];
            // Two waves of up to 45 around 128 stay within 38 to 218, and noise widens that to 28
            // to 228, so the clamp is only a guard.
            for (int c = 0; c < 3; ++c)
                channel[c] = std::clamp(
                    int(128 + across[std::size_t(x) * 3 + c] + down[std::size_t(y) * 3 + c]) +
                        noise(rng),
                    0, 255);
            line[x] = qRgb(channel[0], channel[1], channel[2]);
        }
    }

    // Shapes: soft-edged ellipses and rectangles in muted colours.
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        // Channels run from 60 to 199, and an alpha of 150 lets the gradients show through.
        const QColor colour(int(60 + unit(rng) * 140), int(60 + unit(rng) * 140),
                            int(60 + unit(rng) * 140), 150);
        painter.setBrush(colour);
        // The top-left corner can fall anywhere and the sides are 5 to 30 percent of the
        // picture's, so a shape may be cut off at the right or bottom edge.
        const QRectF shape(unit(rng) * width, unit(rng) * height, (0.05 + 0.25 * unit(rng)) * width,
                           (0.05 + 0.25 * unit(rng)) * height);
        if (i % 2 == 0)
            painter.drawEllipse(shape);
        else
            painter.drawRoundedRect(shape, 20, 20);
    }
    return picture;
}

void PlaceCode(QImage& picture, const QImage& code, int x, int y)
{
    QPainter painter(&picture);
    painter.drawImage(x, y, code);
}

bool WritePhotoJpeg(const QString& path, int width, int height, std::uint32_t seed,
                    const std::vector<PlacedCode>& codes, int quality)
{
    // At least 2 pixels a side, because the interpolation below reads a pixel and its right and
    // lower neighbours.
    const QImage small = PhotoLikePicture(std::max(2, width / 8), std::max(2, height / 8), seed);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors); // a test helper: libjpeg's own exit on failure will do
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    std::vector<JSAMPLE> row(std::size_t(width) * 3);
    // Xorshift never leaves a state of zero; the + 1 makes seed 0 start at 1.
    std::uint32_t noise = seed * 2654435761u + 1; // xorshift: cheap enough for 100 MP
    // Maps the last pixel onto the last small one: at width 800 the small picture is 100 wide and
    // the step is 99 / 799. The max avoids dividing by zero at width 1.
    const double stepX = double(small.width() - 1) / std::max(1, width - 1);
    const double stepY = double(small.height() - 1) / std::max(1, height - 1);
    for (int y = 0; y < height; ++y) {
        // Enlarged bilinearly from the small picture.
        const double sy = y * stepY;
        // Capped so that y0 + 1 is still a row: at the bottom of a small picture 100 high, y0 is
        // 98 and fy about 1.
        const int y0 = std::min(int(sy), small.height() - 2);
        const double fy = sy - y0;
        const auto* above = reinterpret_cast<const QRgb*>(small.constScanLine(y0));
        const auto* below = reinterpret_cast<const QRgb*>(small.constScanLine(y0 + 1));
        for (int x = 0; x < width; ++x) {
            const double sx = x * stepX;
            const int x0 = std::min(int(sx), small.width() - 2);
            const double fx = sx - x0;
            // The state carries on from pixel to pixel and row to row. One grain of -10 to 10
            // serves all three channels, so it changes brightness rather than colour.
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            const int grain = int(noise % 21) - 10;
            const auto blend = [&](int (*channel)(QRgb)) {
                const double top = channel(above[x0]) * (1 - fx) + channel(above[x0 + 1]) * fx;
                const double bottom = channel(below[x0]) * (1 - fx) + channel(below[x0 + 1]) * fx;
                return JSAMPLE(std::clamp(int(top * (1 - fy) + bottom * fy) + grain, 0, 255));
            };
            row[std::size_t(x) * 3] = blend(qRed);
            row[std::size_t(x) * 3 + 1] = blend(qGreen);
            row[std::size_t(x) * 3 + 2] = blend(qBlue);
        }
        // Codes go over the finished row, so they carry no grain, and where two overlap the later
        // one wins. Parts outside the picture are skipped.
        for (const PlacedCode& placed : codes) {
            const int codeY = y - placed.at.y();
            if (codeY < 0 || codeY >= placed.code.height())
                continue;
            // Read as 32-bit pixels, so the code picture must be in a format such as the RGB32
            // that CodePicture returns.
            const auto* line = reinterpret_cast<const QRgb*>(placed.code.constScanLine(codeY));
            for (int cx = 0; cx < placed.code.width(); ++cx) {
                const int x = placed.at.x() + cx;
                if (x < 0 || x >= width)
                    continue;
                row[std::size_t(x) * 3] = JSAMPLE(qRed(line[cx]));
                row[std::size_t(x) * 3 + 1] = JSAMPLE(qGreen(line[cx]));
                row[std::size_t(x) * 3 + 2] = JSAMPLE(qBlue(line[cx]));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        // The compressor takes the row during this call, so one buffer serves the whole picture.
        // It needs exactly height rows before finishing.
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing writes out the remaining data, so it must come before fclose, whose result also
    // reveals a failed last flush.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}
