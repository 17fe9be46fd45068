#include "tests/common/picture_samples.h"

#include "qrencode/qr_symbol.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kQuietModules = 4;

} // namespace

QImage CodePicture(const CodeToDraw& code)
{
    QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    symbol->inputMode = code.hanzi ? QrInputGb2312 : code.utf8Eci ? QrInputUtf8 : QrInputBytes;
    symbol->versionOption = code.version;
    symbol->levelOption = code.level == 0 ? -1 : code.level;
    QImage picture;
    if (EncodeQrSymbol(symbol.get(), code.bytes.constData(), int(code.bytes.size())) ==
        QrStatusOk) {
        const int side = (symbol->width + 2 * kQuietModules) * code.moduleSize;
        picture = WhitePicture(side, side);
        for (int row = 0; row < symbol->rows; ++row) {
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
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

QImage PhotoLikePicture(int width, int height, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QImage picture(width, height, QImage::Format_RGB32);

    // Gradients: per channel a sum of a slow wave across and a slow wave down.
    double phase[3][2], frequency[3][2];
    for (auto& channel : phase)
        for (double& p : channel)
            p = unit(rng) * 6.283;
    for (auto& channel : frequency)
        for (double& f : channel)
            f = (0.5 + 2.0 * unit(rng)) * 6.283;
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
        const QColor colour(int(60 + unit(rng) * 140), int(60 + unit(rng) * 140),
                            int(60 + unit(rng) * 140), 150);
        painter.setBrush(colour);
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
