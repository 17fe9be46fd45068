#include "bench/decode/synthetic_set.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "decode/geometry.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string RandomText(std::mt19937& rng)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 :/.-_?=&";
    const int length = 5 + int(rng() % 60);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += alphabet[rng() % (sizeof alphabet - 1)];
    return text;
}

// The symbol's modules at one pixel each, quiet zone included.
GrayImage SymbolPixels(const std::string& text, std::mt19937& rng)
{
    QrSymbol* symbol = CreateQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    symbol->levelOption = 1 + int(rng() % 4);
    EncodeQrSymbol(symbol, text.data(), int(text.size()));
    GrayImage out;
    out.width = out.height = SymbolImageSide(symbol->width, 1);
    const auto raster = RenderSymbolPixels(*symbol, 1);
    out.pixels.assign(raster.begin(), raster.end());
    FreeQrSymbol(symbol);
    return out;
}

// Draws the symbol (1 px per module) onto the canvas, module size `scale`, centred at (cx, cy),
// turned by `angle` and with each corner moved by up to `jitter` of the side.
// A tilt t in [0, 1) foreshortens the symbol as a plane turned away from the camera: the top
// edge shrinks by t and the height by t / 2.
void Place(GrayImage& canvas, const GrayImage& symbol, double cx, double cy, double scale,
           double angle, double jitter, std::mt19937& rng, double tilt = 0)
{
    const double half = symbol.width * scale / 2;
    std::uniform_real_distribution<double> j(-jitter * 2 * half, jitter * 2 * half);
    const double c = std::cos(angle), s = std::sin(angle);
    const double top = 1 - tilt, tall = 1 - tilt / 2;
    const double local[4][2] = {{-half * top, -half * tall},
                                {half * top, -half * tall},
                                {half, half * tall},
                                {-half, half * tall}};
    PointF corners[4];
    for (int i = 0; i < 4; ++i) {
        const double x = local[i][0] + j(rng), y = local[i][1] + j(rng);
        corners[i] = {cx + c * x - s * y, cy + s * x + c * y};
    }
    const GrayImage warped = Warp(symbol, canvas.width, canvas.height, corners);
    // Warp paints white outside the symbol: keep the canvas there.
    const PointF src[4] = {{0, 0},
                           {double(symbol.width), 0},
                           {double(symbol.width), double(symbol.height)},
                           {0, double(symbol.height)}};
    Perspective back;
    if (!Perspective::FromQuads(corners, src, back))
        return;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const PointF p = back.Map(x + 0.5, y + 0.5);
            if (p.x >= 0 && p.y >= 0 && p.x < symbol.width && p.y < symbol.height)
                canvas.pixels[std::size_t(y) * canvas.width + x] =
                    warped.pixels[std::size_t(y) * canvas.width + x];
        }
}

void BoxBlur(GrayImage& image, int radius)
{
    GrayImage tmp = image;
    const int w = image.width, h = image.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0, n = 0;
            for (int k = -radius; k <= radius; ++k)
                if (x + k >= 0 && x + k < w)
                    sum += image.pixels[std::size_t(y) * w + x + k], ++n;
            tmp.pixels[std::size_t(y) * w + x] = std::uint8_t(sum / n);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0, n = 0;
            for (int k = -radius; k <= radius; ++k)
                if (y + k >= 0 && y + k < h)
                    sum += tmp.pixels[std::size_t(y + k) * w + x], ++n;
            image.pixels[std::size_t(y) * w + x] = std::uint8_t(sum / n);
        }
}

void AddNoise(GrayImage& image, double sigma, std::mt19937& rng)
{
    std::normal_distribution<double> noise(0, sigma);
    for (auto& p : image.pixels)
        p = std::uint8_t(std::clamp(p + noise(rng), 0.0, 255.0));
}

void Background(GrayImage& image, std::mt19937& rng)
{
    const int base = 170 + int(rng() % 70);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[std::size_t(y) * image.width + x] =
                std::uint8_t(base - 20 * x / std::max(1, image.width));
}

} // namespace

const char* SpoilName(Spoil spoil)
{
    static const char* names[] = {
        "blur",         "noise",          "rotation",      "perspective",   "low_contrast",
        "uneven_light", "jpeg",           "small_modules", "several_codes", "inverted",
        "tilt_45",      "damaged_finder", "scaled_screen", "printed_photo", "finder_destroyed"};
    return names[int(spoil)];
}

namespace {

// A dark mark over part of one finder pattern (symbol at one pixel per module, quiet zone 4):
// a blot of 2 x 3 modules across its rings, as a pen stroke or a sticker edge leaves.
void MarkFinder(GrayImage& symbol, std::mt19937& rng)
{
    const int side = symbol.width - 8;
    const int corner = int(rng() % 3);
    const int fx = 4 + (corner == 1 ? side - 7 : 0), fy = 4 + (corner == 2 ? side - 7 : 0);
    const int ox = int(rng() % 5), oy = int(rng() % 2);
    for (int y = fy + oy; y < fy + oy + 2; ++y)
        for (int x = fx + ox; x < fx + ox + 3 && x < symbol.width; ++x)
            symbol.pixels[std::size_t(y) * symbol.width + x] = 0;
}

// One finder pattern (symbol at one pixel per module, quiet zone 4) largely covered: all but at
// most a module's sliver on its inner sides, and up to two modules of the quiet zone beyond it,
// under a light sticker, a dark blot or a gray smear. The separator is the limit inwards, so
// the data, the format information and the timing lines stay whole.
void DestroyFinder(GrayImage& symbol, std::mt19937& rng)
{
    const int side = symbol.width - 8;
    const int corner = int(rng() % 3);
    const bool right = corner == 1, bottom = corner == 2;
    const int fx = 4 + (right ? side - 7 : 0), fy = 4 + (bottom ? side - 7 : 0);
    const int outward = int(rng() % 3), inward = int(rng() % 2);
    const int x0 = right ? fx + inward : fx - outward,
              x1 = right ? fx + 7 + outward : fx + 7 - inward;
    const int y0 = bottom ? fy + inward : fy - outward,
              y1 = bottom ? fy + 7 + outward : fy + 7 - inward;
    static const std::uint8_t shades[] = {245, 30, 128};
    const std::uint8_t shade = shades[rng() % 3];
    for (int y = std::max(0, y0); y < std::min(symbol.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(symbol.width, x1); ++x)
            symbol.pixels[std::size_t(y) * symbol.width + x] = shade;
}

// A bright elliptic patch where a light source reflects off glossy paper.
void Glare(GrayImage& image, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double gx = unit(rng) * image.width, gy = unit(rng) * image.height;
    const double r = 30 + 60 * unit(rng);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double d = std::hypot((x - gx) / 1.6, y - gy) / r;
            if (d >= 1)
                continue;
            auto& p = image.pixels[std::size_t(y) * image.width + x];
            p = std::uint8_t(p + (255 - p) * 0.8 * (1 - d * d));
        }
}

std::vector<SyntheticImage> MakeSet(std::uint32_t seed, int count, int width, int height,
                                    int firstKind, int kinds)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<SyntheticImage> set;
    for (int i = 0; i < count; ++i) {
        SyntheticImage item;
        item.spoil = Spoil(firstKind + i % kinds);
        item.image = Blank(width, height);
        Background(item.image, rng);
        const int codes = item.spoil == Spoil::SeveralCodes ? 2 + int(rng() % 3) : 1;
        for (int k = 0; k < codes; ++k) {
            const std::string text = RandomText(rng);
            GrayImage symbol = SymbolPixels(text, rng);
            double tilt = 0;
            double scale = 2.5 + 3 * unit(rng);
            double angle = (unit(rng) - 0.5) * 0.2;
            double jitter = 0.01;
            double cx = width / 2.0, cy = height / 2.0;
            switch (item.spoil) {
            case Spoil::Rotation:
                angle = unit(rng) * 2 * kPi;
                break;
            case Spoil::Perspective:
                jitter = 0.04 + 0.08 * unit(rng);
                break;
            case Spoil::SmallModules:
                scale = 1.4 + 0.8 * unit(rng);
                break;
            case Spoil::SeveralCodes:
                scale = std::min(scale, 0.45 * std::min(width, height) / symbol.width);
                cx = width * (0.25 + 0.5 * (k % 2));
                cy = height * (0.25 + 0.5 * (k / 2));
                break;
            case Spoil::Tilt45:
                tilt = 0.35 + 0.1 * unit(rng);
                angle = unit(rng) * 2 * kPi;
                scale += 1.5;
                break;
            case Spoil::DamagedFinder:
                MarkFinder(symbol, rng);
                break;
            case Spoil::FinderDestroyed:
                DestroyFinder(symbol, rng);
                break;
            case Spoil::ScaledScreen:
                scale = (1 + int(rng() % 3)) * (rng() % 2 ? 1.25 : 1.5);
                angle = 0;
                jitter = 0;
                break;
            case Spoil::Printed:
                jitter = 0.03 + 0.04 * unit(rng);
                break;
            default:
                break;
            }
            scale = std::min(scale, 0.95 * std::min(width, height) / symbol.width);
            Place(item.image, symbol, cx, cy, scale, angle, jitter, rng, tilt);
            item.texts.push_back(text);
        }
        switch (item.spoil) {
        case Spoil::Blur:
            BoxBlur(item.image, 1 + int(rng() % 2));
            break;
        case Spoil::Noise:
            AddNoise(item.image, 15 + 30 * unit(rng), rng);
            break;
        case Spoil::LowContrast: {
            const double low = 90 + 40 * unit(rng), span = 25 + 30 * unit(rng);
            for (auto& p : item.image.pixels)
                p = std::uint8_t(low + p * span / 255);
            AddNoise(item.image, 2, rng);
            break;
        }
        case Spoil::UnevenLight: {
            const double dark = 0.15 + 0.3 * unit(rng);
            const double ox = unit(rng) * width, oy = unit(rng) * height;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const double d = std::hypot(x - ox, y - oy) / std::hypot(width, height);
                    auto& p = item.image.pixels[std::size_t(y) * width + x];
                    p = std::uint8_t(p * std::clamp(1 - (1 - dark) * d * 1.6, dark, 1.0));
                }
            break;
        }
        case Spoil::Jpeg:
            item.image = JpegRoundTrip(item.image, 8 + int(rng() % 25));
            break;
        case Spoil::Inverted:
            for (auto& p : item.image.pixels)
                p = std::uint8_t(255 - p);
            AddNoise(item.image, 4, rng);
            break;
        case Spoil::ScaledScreen:
            break; // a screen grab: sharp apart from the scaling
        case Spoil::Printed: {
            BoxBlur(item.image, 1);
            const double ox = unit(rng) * width, oy = unit(rng) * height;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const double d = std::hypot(x - ox, y - oy) / std::hypot(width, height);
                    auto& p = item.image.pixels[std::size_t(y) * width + x];
                    p = std::uint8_t(p * std::clamp(1 - 0.5 * d, 0.5, 1.0));
                }
            Glare(item.image, rng);
            AddNoise(item.image, 6, rng);
            item.image = JpegRoundTrip(item.image, 30 + int(rng() % 40));
            break;
        }
        default:
            AddNoise(item.image, 3, rng);
            break;
        }
        set.push_back(std::move(item));
    }
    return set;
}

} // namespace

std::vector<SyntheticImage> MakeSyntheticSet(std::uint32_t seed, int count, int width, int height)
{
    return MakeSet(seed, count, width, height, 0, int(Spoil::Count));
}

std::vector<SyntheticImage> MakeHardSyntheticSet(std::uint32_t seed, int count, int width,
                                                 int height)
{
    return MakeSet(seed, count, width, height, int(Spoil::Inverted),
                   int(Spoil::HardCount) - int(Spoil::Inverted));
}

GrayImage MakeCameraFrame(int width, int height, bool withCode, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    GrayImage frame = Blank(width, height);
    Background(frame, rng);
    if (withCode) {
        const GrayImage symbol = SymbolPixels("https://example.com/decode?frame=1", rng);
        Place(frame, symbol, width / 2.0, height / 2.0, 4, 0.1, 0.01, rng);
    }
    AddNoise(frame, 4, rng);
    return frame;
}

GrayImage MakeFinderGridFrame(int width, int height, int module, int patch)
{
    GrayImage frame = Blank(width, height);
    const int pitch = 8; // a pattern and its one-module gap
    for (int y = 0; y < std::min(height, patch); ++y)
        for (int x = 0; x < std::min(width, patch); ++x) {
            const int mx = (x / module) % pitch, my = (y / module) % pitch;
            if (mx == 7 || my == 7)
                continue; // the gap
            // Rings from the pattern's edge: dark, light, then the 3 x 3 dark core.
            const int ring = std::min(std::min(mx, my), std::min(6 - mx, 6 - my));
            if (ring != 1)
                frame.pixels[std::size_t(y) * width + x] = 0;
        }
    return frame;
}
