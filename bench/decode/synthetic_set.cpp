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

// The symbol's modules at `perModule` pixels each, quiet zone included; `version` 0 lets the
// encoder choose. modules, when given, receives the symbol's side in modules.
GrayImage SymbolPixels(const std::string& text, std::mt19937& rng, int version = 0,
                       int perModule = 1, int* modules = nullptr)
{
    QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    symbol->levelOption = 1 + int(rng() % 4);
    if (version > 0)
        symbol->versionOption = version;
    EncodeQrSymbol(symbol.get(), text.data(), int(text.size()));
    GrayImage out = SymbolImage(*symbol, perModule);
    if (modules)
        *modules = symbol->width;
    return out;
}

// Pixels of `perModule` per module for the symbol drawn at one pixel per module, its dark
// modules as round dots of the given diameter (in modules); the finder patterns stay square,
// as designers who round the modules keep them.
GrayImage DotStyled(const GrayImage& symbol, int modules, int perModule, double diameter)
{
    const int quiet = (symbol.width - modules) / 2;
    GrayImage out = Blank(symbol.width * perModule, symbol.height * perModule);
    const double radius = diameter * perModule / 2;
    auto inFinder = [&](int r, int c) {
        return (r < 7 && c < 7) || (r < 7 && c >= modules - 7) || (r >= modules - 7 && c < 7);
    };
    for (int r = 0; r < modules; ++r)
        for (int c = 0; c < modules; ++c) {
            if (symbol.pixels[std::size_t(r + quiet) * symbol.width + std::size_t(c + quiet)] != 0)
                continue;
            const bool square = inFinder(r, c);
            for (int y = 0; y < perModule; ++y)
                for (int x = 0; x < perModule; ++x) {
                    const double dx = x + 0.5 - perModule / 2.0, dy = y + 0.5 - perModule / 2.0;
                    if (square || dx * dx + dy * dy <= radius * radius)
                        out.pixels[std::size_t((r + quiet) * perModule + y) * out.width +
                                   std::size_t((c + quiet) * perModule + x)] = 0;
                }
        }
    return out;
}

// Draws the symbol onto the canvas through `toSymbol`, which takes a canvas point to the
// symbol's pixel coordinates (false where the symbol is not seen).
template <typename ToSymbol>
void PlaceThrough(GrayImage& canvas, const GrayImage& symbol, ToSymbol toSymbol)
{
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            PointF s;
            if (!toSymbol(x + 0.5, y + 0.5, s) || s.x < 0 || s.y < 0 || s.x >= symbol.width ||
                s.y >= symbol.height)
                continue;
            canvas.pixels[std::size_t(y) * canvas.width + std::size_t(x)] =
                std::uint8_t(SampleBilinear(symbol, s.x, s.y) + 0.5);
        }
}

// The symbol on paper bent round an upright cylinder of radius `bend` half-sides, seen from a
// little above its axis: columns near the edges crowd together and every row bows downwards
// in the middle by `bow` modules. `scale` is canvas pixels per symbol pixel at the middle.
void PlaceCurved(GrayImage& canvas, const GrayImage& symbol, double scale, double perModule,
                 double angle, double bend, double bow)
{
    const double half = symbol.width * scale / 2;
    const double radius = bend * half;
    const double seenHalf = radius * std::sin(half / radius); // half width on the canvas
    const double bowPixels = bow * perModule * scale;
    const double cx = canvas.width / 2.0, cy = canvas.height / 2.0;
    const double c = std::cos(angle), s = std::sin(angle);
    PlaceThrough(canvas, symbol, [&](double x, double y, PointF& out) {
        const double X = c * (x - cx) + s * (y - cy), Y = -s * (x - cx) + c * (y - cy);
        if (std::fabs(X) >= seenHalf)
            return false;
        const double u = radius * std::asin(X / radius);
        const double v = Y - bowPixels * (1 - (X / seenHalf) * (X / seenHalf));
        out = {u / scale + symbol.width / 2.0, v / scale + symbol.height / 2.0};
        return true;
    });
}

// The symbol turned by `turn` on paper that is tilted by `tilt` about the camera's horizontal
// axis (top away), the whole picture then rolled by `roll`: the foreshortening runs along a
// diagonal of the symbol rather than along one of its edges.
void PlaceTurnedTilted(GrayImage& canvas, const GrayImage& symbol, double scale, double turn,
                       double tilt, double roll)
{
    const double half = symbol.width / 2.0;
    const double distance = 4 * half; // camera distance in symbol pixels: strong foreshortening
    const double ct = std::cos(turn), st = std::sin(turn);
    const double cr = std::cos(roll), sr = std::sin(roll);
    const PointF local[4] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    PointF corners[4];
    for (int i = 0; i < 4; ++i) {
        const double X = ct * local[i].x - st * local[i].y, Y = st * local[i].x + ct * local[i].y;
        const double depth = distance + Y * std::sin(tilt);
        const double px = scale * distance * X / depth,
                     py = scale * distance * Y * std::cos(tilt) / depth;
        corners[i] = {canvas.width / 2.0 + cr * px - sr * py,
                      canvas.height / 2.0 + sr * px + cr * py};
    }
    Perspective back;
    if (!CanvasToImage(symbol, corners, back))
        return;
    PlaceThrough(canvas, symbol, [&](double x, double y, PointF& out) {
        out = back.Map(x, y);
        return true;
    });
}

// A light camera blur: the 1-2-1 kernel along both axes.
void Soften(GrayImage& image)
{
    const int w = image.width, h = image.height;
    GrayImage tmp = image;
    auto px = [&](const GrayImage& g, int x, int y) {
        return int(g.pixels[std::size_t(std::clamp(y, 0, h - 1)) * w +
                            std::size_t(std::clamp(x, 0, w - 1))]);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            tmp.pixels[std::size_t(y) * w + x] = std::uint8_t(
                (px(image, x - 1, y) + 2 * px(image, x, y) + px(image, x + 1, y) + 2) / 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels[std::size_t(y) * w + x] =
                std::uint8_t((px(tmp, x, y - 1) + 2 * px(tmp, x, y) + px(tmp, x, y + 1) + 2) / 4);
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
    Perspective back;
    if (!CanvasToImage(symbol, corners, back))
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
        "tilt_45",      "damaged_finder", "scaled_screen", "printed_photo", "finder_destroyed",
        "narrow_quiet", "curved",         "dots",          "turned_tilted", "high_density",
        "code_in_code", "steep_shear",    "table_edge",    "bulls_eye",     "bent_label",
        "screen_photo"};
    return names[int(spoil)];
}

namespace {

// Modules of quiet zone around a symbol drawn at one pixel per module.
int QuietOf(const GrayImage& symbol)
{
    int modules = 21;
    while (SymbolImageSide(modules, 1) < symbol.width)
        modules += 4;
    return QuietZoneModules(modules);
}

// A dark mark over part of one finder pattern (symbol at one pixel per module):
// a blot of 2 x 3 modules across its rings, as a pen stroke or a sticker edge leaves.
void MarkFinder(GrayImage& symbol, std::mt19937& rng)
{
    const int quiet = QuietOf(symbol), side = symbol.width - 2 * quiet;
    const int corner = int(rng() % 3);
    const int fx = quiet + (corner == 1 ? side - 7 : 0), fy = quiet + (corner == 2 ? side - 7 : 0);
    const int ox = int(rng() % 5), oy = int(rng() % 2);
    for (int y = fy + oy; y < fy + oy + 2; ++y)
        for (int x = fx + ox; x < fx + ox + 3 && x < symbol.width; ++x)
            symbol.pixels[std::size_t(y) * symbol.width + x] = 0;
}

// One finder pattern (symbol at one pixel per module) largely covered: all but at
// most a module's sliver on its inner sides, and up to two modules of the quiet zone beyond it,
// under a light sticker, a dark blot or a gray smear. The separator is the limit inwards, so
// the data, the format information and the timing lines stay whole.
void DestroyFinder(GrayImage& symbol, std::mt19937& rng)
{
    const int quiet = QuietOf(symbol), side = symbol.width - 2 * quiet;
    const int corner = int(rng() % 3);
    const bool right = corner == 1, bottom = corner == 2;
    const int fx = quiet + (right ? side - 7 : 0), fy = quiet + (bottom ? side - 7 : 0);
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

// The symbol (one pixel per module) on a wider white label, with a graphic
// 1-2 modules from its edge where the quiet zone should be: a frame edge along one side, a line
// of print along one side, or frame edges along two sides, 1 module away.
GrayImage CrowdQuietZone(const GrayImage& symbol, std::mt19937& rng)
{
    const int pad = 6, quiet = QuietOf(symbol);
    GrayImage out = Blank(symbol.width + 2 * pad, symbol.height + 2 * pad);
    for (int y = 0; y < symbol.height; ++y)
        for (int x = 0; x < symbol.width; ++x)
            out.pixels[std::size_t(y + pad) * out.width + std::size_t(x + pad)] =
                symbol.pixels[std::size_t(y) * symbol.width + std::size_t(x)];
    const int first = pad + quiet, last = out.width - pad - quiet - 1; // the symbol's modules
    // Paints the band `from`..`to` modules outside side s (0 left, 1 top, 2 right, 3 bottom),
    // along the whole label; `keep` says which positions along the side stay light.
    auto band = [&](int side, int from, int to, auto keep) {
        for (int d = from; d <= to; ++d)
            for (int along = 0; along < out.width; ++along) {
                if (keep(along))
                    continue;
                const int across = side < 2 ? first - 1 - d : last + 1 + d;
                const int x = side % 2 == 0 ? across : along, y = side % 2 == 0 ? along : across;
                if (x >= 0 && y >= 0 && x < out.width && y < out.height)
                    out.pixels[std::size_t(y) * out.width + std::size_t(x)] = 20;
            }
    };
    const int side = int(rng() % 4), gap = 1 + int(rng() % 2);
    switch (rng() % 3) {
    case 0: // a frame edge
        band(side, gap, quiet + pad, [](int) { return false; });
        break;
    case 1: { // print: letters two or three modules tall, one or two wide, a module apart
        std::vector<bool> light(std::size_t(out.width));
        for (int at = 0; at < out.width;) {
            const int letter = 1 + int(rng() % 2);
            for (int k = 0; k < letter + 1 && at + k < out.width; ++k)
                light[std::size_t(at + k)] = k == letter;
            at += letter + 1;
        }
        band(side, gap, gap + 1 + int(rng() % 2),
             [&](int along) { return light[std::size_t(along)]; });
        break;
    }
    default: // frame edges on two sides
        band(side, 1, quiet + pad, [](int) { return false; });
        band((side + 1 + 2 * int(rng() % 2)) % 4, 1, quiet + pad, [](int) { return false; });
        break;
    }
    return out;
}

// Light falling off away from (ox, oy), as from a lamp beside the paper: each pixel darkened by
// `slope` per frame diagonal of distance, to no less than `floor` of its level.
void FallOff(GrayImage& image, double ox, double oy, double slope, double floor)
{
    const int width = image.width, height = image.height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - ox, y - oy) / std::hypot(width, height);
            auto& p = image.pixels[std::size_t(y) * width + x];
            p = std::uint8_t(p * std::clamp(1 - slope * d, floor, 1.0));
        }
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

// Draws one symbol of the kinds from Spoil::Curved to Spoil::HighDensity in the middle of the
// canvas; gives its text.
std::string PlaceShaped(GrayImage& canvas, Spoil spoil, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::string text = RandomText(rng);
    const double fit = 0.9 * std::min(canvas.width, canvas.height);
    int modules = 0;
    switch (spoil) {
    case Spoil::Curved: {
        const int perModule = 4;
        // Bending shows over many modules: labels of a few dozen characters and up.
        const GrayImage symbol = SymbolPixels(text, rng, 4 + int(rng() % 5), perModule, &modules);
        const double scale =
            std::min(3 + 3 * unit(rng), fit * perModule / symbol.width) / perModule;
        PlaceCurved(canvas, symbol, scale, perModule, (unit(rng) - 0.5) * 0.3, 1.6 + unit(rng),
                    0.5 + 0.7 * unit(rng));
        break;
    }
    case Spoil::Dots: {
        const int perModule = 8;
        const GrayImage plain = SymbolPixels(text, rng, 0, 1, &modules);
        const GrayImage symbol = DotStyled(plain, modules, perModule, 0.6 + 0.2 * unit(rng));
        const double scale = std::min(2.5 + 3 * unit(rng), fit / plain.width) / perModule;
        PlaceTurnedTilted(canvas, symbol, scale, (unit(rng) - 0.5) * 0.4, 0.3 * unit(rng), 0);
        break;
    }
    case Spoil::TurnedTilted: {
        const int perModule = 4;
        const GrayImage symbol = SymbolPixels(text, rng, 0, perModule, &modules);
        const double turn = (rng() % 2 ? 1 : -1) * (30 + 15 * unit(rng)) * kPi / 180;
        const double scale =
            std::min(4 + 3 * unit(rng), fit * perModule / symbol.width) / perModule;
        PlaceTurnedTilted(canvas, symbol, scale, turn, (40 + 10 * unit(rng)) * kPi / 180,
                          unit(rng) * 2 * kPi);
        break;
    }
    case Spoil::HighDensity: {
        // Long enough for version 20 at any level, short enough for it at level H.
        text.clear();
        const int length = 150 + int(rng() % 200);
        for (int i = 0; i < length; ++i)
            text += RandomText(rng).front();
        const int perModule = 4;
        const GrayImage symbol = SymbolPixels(text, rng, 20 + int(rng() % 6), perModule, &modules);
        const double scale =
            std::min(2.2 + 0.8 * unit(rng), fit * perModule / symbol.width) / perModule;
        PlaceTurnedTilted(canvas, symbol, scale, (unit(rng) - 0.5) * 0.2, 0.25 * unit(rng), 0);
        break;
    }
    default:
        break;
    }
    return text;
}

// The corners (top left, top right, bottom right, bottom left) on the canvas of an image of
// w x h pixels lying on a plane that is turned by `turn` in itself, tilted by `tilt` about the
// camera's horizontal axis (top away) and rolled by `roll` in the picture, seen by a camera
// `distance` image pixels away that shows one image pixel at the plane's centre as `scale`
// canvas pixels; the plane's centre lands at (cx, cy).
void TiltedCorners(double w, double h, double turn, double tilt, double roll, double distance,
                   double scale, double cx, double cy, PointF corners[4])
{
    const double ct = std::cos(turn), st = std::sin(turn);
    const double cr = std::cos(roll), sr = std::sin(roll);
    const PointF local[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    for (int i = 0; i < 4; ++i) {
        const double X = ct * local[i].x - st * local[i].y, Y = st * local[i].x + ct * local[i].y;
        const double depth = distance + Y * std::sin(tilt);
        const double px = scale * distance * X / depth,
                     py = scale * distance * Y * std::cos(tilt) / depth;
        corners[i] = {cx + cr * px - sr * py, cy + sr * px + cr * py};
    }
}

// Draws the image onto the canvas with its corners at `corners`; the canvas stays as it is
// outside.
void PlaceAt(GrayImage& canvas, const GrayImage& image, const PointF corners[4])
{
    Perspective back;
    if (!CanvasToImage(image, corners, back))
        return;
    PlaceThrough(canvas, image, [&](double x, double y, PointF& out) {
        out = back.Map(x, y);
        return true;
    });
}

// `text` at the given version and at least the given level, drawn at `perModule` pixels per
// module, quiet zone included; the text is cut short where that version cannot hold it.
// modules receives the symbol's side in modules.
GrayImage SymbolAtLevel(std::string& text, int version, int level, int perModule, int* modules)
{
    QrCapacity capacity;
    QueryQrCapacity(version, &capacity);
    const std::size_t room = std::size_t(std::max(1, capacity.codewords[level - 1] - 3));
    if (text.size() > room)
        text.resize(room);
    QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    // The encoder's estimate of the text's length can be a little above the bits it takes.
    for (;;) {
        symbol->levelOption = level;
        symbol->versionOption = version;
        if (EncodeQrSymbol(symbol.get(), text.data(), int(text.size())) == QrStatusOk ||
            text.size() <= 1)
            break;
        text.pop_back();
    }
    if (modules)
        *modules = symbol->width;
    return SymbolImage(*symbol, perModule);
}

// The symbol (at one pixel per module) drawn at `perModule` pixels per module in the round
// style: finder patterns as a ring and a disc (radii 3.5, 2.5 and 1.5 modules), alignment
// patterns likewise (2.5, 1.5, 0.5), every other dark module a dot of `diameter` modules.
GrayImage BullsEyeStyled(const GrayImage& symbol, int modules, int perModule, double diameter)
{
    const int quiet = (symbol.width - modules) / 2;
    GrayImage out = Blank(symbol.width * perModule, symbol.height * perModule);
    // Round patterns: centre (in modules) and outer radius; the inside is found from these.
    struct Round {
        double x, y, outer;
    };
    std::vector<Round> rounds = {
        {3.5, 3.5, 3.5}, {modules - 3.5, 3.5, 3.5}, {3.5, modules - 3.5, 3.5}};
    if (modules > 21) {
        // The one alignment pattern of versions 2 to 6 (larger versions are not drawn here).
        const double at = modules - 6.5;
        rounds.push_back({at, at, 2.5});
    }
    auto inRound = [&](int r, int c) {
        for (const Round& o : rounds)
            if (std::fabs(c + 0.5 - o.x) < o.outer && std::fabs(r + 0.5 - o.y) < o.outer)
                return true;
        return false;
    };
    const double radius = diameter / 2;
    for (int y = 0; y < modules * perModule; ++y)
        for (int x = 0; x < modules * perModule; ++x) {
            const double mx = (x + 0.5) / perModule, my = (y + 0.5) / perModule;
            const int r = int(my), c = int(mx);
            bool dark = false;
            if (inRound(r, c)) {
                for (const Round& o : rounds) {
                    const double d = std::hypot(mx - o.x, my - o.y);
                    if (d < o.outer)
                        dark = d >= o.outer - 1 || d < o.outer - 2;
                }
            } else if (symbol.pixels[std::size_t(r + quiet) * symbol.width +
                                     std::size_t(c + quiet)] == 0) {
                dark = std::hypot(mx - c - 0.5, my - r - 0.5) <= radius;
            }
            if (dark)
                out.pixels[std::size_t(y + quiet * perModule) * out.width +
                           std::size_t(x + quiet * perModule)] = 0;
        }
    return out;
}

// Wood or laminate: a mid-dark ground with long grain stripes.
void TableTop(GrayImage& image, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double base = 70 + 60 * unit(rng), angle = unit(rng) * kPi;
    const double period = 6 + 14 * unit(rng), phase = unit(rng) * 2 * kPi;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double across = -s * x + c * y, along = c * x + s * y;
            const double grain = std::sin(across / period * 2 * kPi + phase +
                                          1.5 * std::sin(along / 90.0 + across / 40.0));
            image.pixels[std::size_t(y) * image.width + x] =
                std::uint8_t(std::clamp(base + 18 * grain, 0.0, 255.0));
        }
}

// Draws the scene of one of the kinds from Spoil::CodeInCode on; gives the texts of its codes.
std::vector<std::string> PlaceScene(GrayImage& canvas, Spoil spoil, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double fit = 0.9 * std::min(canvas.width, canvas.height);
    const double cx = canvas.width / 2.0, cy = canvas.height / 2.0;
    std::vector<std::string> texts = {RandomText(rng)};
    int modules = 0;
    switch (spoil) {
    case Spoil::CodeInCode: {
        // The outer code at level H, the inner one over about a third of its side, on a white
        // patch of its own quiet zone: what the outer code's error correction must carry.
        const int perModule = 12;
        GrayImage outer = SymbolAtLevel(texts[0], 5 + int(rng() % 4), 4, perModule, &modules);
        texts.push_back(RandomText(rng));
        int innerModules = 0;
        const GrayImage inner =
            SymbolAtLevel(texts[1], 1 + int(rng() % 2), 1 + int(rng() % 3), 1, &innerModules);
        const int innerQuiet = (inner.width - innerModules) / 2;
        const double side = (0.3 + 0.06 * unit(rng)) * modules * perModule; // with 1 module light
        const double innerModule = side / (innerModules + 2);
        const double origin = (outer.width - side) / 2;
        for (int y = 0; y < int(side); ++y)
            for (int x = 0; x < int(side); ++x) {
                const int r = int(y / innerModule) - 1 + innerQuiet,
                          c = int(x / innerModule) - 1 + innerQuiet;
                outer.pixels[std::size_t(origin + y) * outer.width + std::size_t(origin + x)] =
                    inner.pixels[std::size_t(r) * inner.width + std::size_t(c)];
            }
        // The inner code's modules at 2 to 3 pixels: the outer ones are three times that.
        const double scale = std::min((2 + unit(rng)) / innerModule, fit / outer.width);
        PointF corners[4];
        TiltedCorners(outer.width, outer.height, (unit(rng) - 0.5) * 0.6, 0.4 * unit(rng), 0,
                      5.0 * outer.width, scale, cx, cy, corners);
        PlaceAt(canvas, outer, corners);
        break;
    }
    case Spoil::SteepShear: {
        const int perModule = 4;
        const GrayImage symbol =
            SymbolAtLevel(texts[0], 1 + int(rng() % 4), 1 + int(rng() % 4), perModule, &modules);
        // Turned 30 to 45 degrees on the paper and tilted 62 to 72 degrees: the foreshortening
        // runs along the symbol's diagonal and squeezes the square into a thin parallelogram.
        const double turn = (rng() % 2 ? 1 : -1) * (30 + 15 * unit(rng)) * kPi / 180;
        const double tilt = (62 + 10 * unit(rng)) * kPi / 180;
        const double roll = (unit(rng) - 0.5) * 0.8;
        // Modules of 7 to 10 pixels across the squeeze, 2.5 to 4 along it; smaller where the
        // symbol would not fit in the frame.
        double scale = (7 + 3 * unit(rng)) / perModule;
        PointF corners[4];
        for (;; scale *= 0.9) {
            TiltedCorners(symbol.width, symbol.height, turn, tilt, roll, 6.0 * symbol.width, scale,
                          cx, cy, corners);
            if (std::all_of(corners, corners + 4, [&](PointF p) {
                    return p.x > 4 && p.y > 4 && p.x < canvas.width - 4 && p.y < canvas.height - 4;
                }))
                break;
        }
        PlaceAt(canvas, symbol, corners);
        break;
    }
    case Spoil::TableEdge: {
        TableTop(canvas, rng);
        // A sheet of paper with the code near one of its edges, the camera low over the table
        // and close: the near side of the code is large, the far side small.
        const int perModule = 4;
        const GrayImage symbol =
            SymbolAtLevel(texts[0], 1 + int(rng() % 5), 1 + int(rng() % 4), perModule, &modules);
        const int margin = 3 * perModule; // paper beyond the quiet zone
        GrayImage sheet = Blank(symbol.width + 2 * margin, symbol.height + 12 * margin,
                                std::uint8_t(215 + rng() % 35));
        for (int y = 0; y < symbol.height; ++y)
            for (int x = 0; x < symbol.width; ++x)
                if (symbol.pixels[std::size_t(y) * symbol.width + x] < 128)
                    sheet.pixels[std::size_t(y + margin) * sheet.width + std::size_t(x + margin)] =
                        std::uint8_t(25 + rng() % 20);
        const double tilt = (52 + 12 * unit(rng)) * kPi / 180;
        const double scale =
            std::min(3.5 + 2.5 * unit(rng), fit * perModule / symbol.width) / perModule;
        // The code's own corners, then the whole sheet shifted so that the code's quiet zone
        // reaches to within a module or two of one edge of the picture (or past it).
        const double sw = sheet.width, sh = sheet.height, turn = (unit(rng) - 0.5) * 0.5;
        const double roll = (unit(rng) - 0.5) * 0.6, distance = 2.2 * symbol.width;
        PointF code[4], paper[4];
        const double codeY = margin + symbol.height / 2.0 - sh / 2; // at the top of the sheet
        const double codeSide = modules * perModule;
        auto project = [&](double w, double h, double ox, double oy, PointF out[4]) {
            // Offsets of a box on the sheet from the sheet's centre, through the same camera.
            PointF local[4];
            TiltedCorners(sw, sh, turn, tilt, roll, distance, scale, 0, 0, local);
            Perspective toCanvas;
            const PointF src[4] = {{0, 0}, {sw, 0}, {sw, sh}, {0, sh}};
            if (!Perspective::FromQuads(src, local, toCanvas))
                return;
            const double x0 = sw / 2 + ox - w / 2, y0 = sh / 2 + oy - h / 2;
            const PointF box[4] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
            for (int i = 0; i < 4; ++i)
                out[i] = toCanvas.Map(box[i].x, box[i].y);
        };
        project(codeSide, codeSide, 0, codeY, code);
        project(sw, sh, 0, 0, paper);
        // Which edge: the code's nearest corner goes 0.5 to 2.5 modules of the quiet zone
        // (at its local size) from it.
        const int edge = int(rng() % 4);
        double local = 0; // the module size near the code's corners, in canvas pixels
        for (int i = 0; i < 4; ++i)
            local = std::max(local, Distance(code[i], code[(i + 1) % 4]) / modules);
        const double gap = (0.5 + 2 * unit(rng)) * local;
        double box[4]; // code's extent around the origin: left, top, right, bottom
        box[0] = box[1] = 1e9, box[2] = box[3] = -1e9;
        for (const PointF p : code)
            box[0] = std::min(box[0], p.x), box[1] = std::min(box[1], p.y),
            box[2] = std::max(box[2], p.x), box[3] = std::max(box[3], p.y);
        PointF shift = {cx - (box[0] + box[2]) / 2, cy - (box[1] + box[3]) / 2};
        if (edge == 0)
            shift.x = gap - box[0];
        else if (edge == 1)
            shift.y = gap - box[1];
        else if (edge == 2)
            shift.x = canvas.width - gap - box[2];
        else
            shift.y = canvas.height - gap - box[3];
        for (PointF& p : paper)
            p = p + shift;
        PlaceAt(canvas, sheet, paper);
        break;
    }
    case Spoil::BullsEye: {
        const int perModule = 8;
        const GrayImage plain =
            SymbolAtLevel(texts[0], 1 + int(rng() % 5), 1 + int(rng() % 4), 1, &modules);
        const GrayImage symbol = BullsEyeStyled(plain, modules, perModule, 0.7 + 0.25 * unit(rng));
        const double scale = std::min(3 + 3 * unit(rng), fit / plain.width) / perModule;
        PlaceTurnedTilted(canvas, symbol, scale, (unit(rng) - 0.5) * 0.6, 0.35 * unit(rng),
                          (unit(rng) - 0.5) * 0.4);
        break;
    }
    case Spoil::BentLabel: {
        // A dark ground (a bottle, a box, a machine) and a white label whose light border is
        // the quiet zone, one or two modules wide.
        const int ground = 25 + int(rng() % 50);
        for (auto& p : canvas.pixels)
            p = std::uint8_t(ground);
        const int perModule = 4;
        const GrayImage symbol =
            SymbolAtLevel(texts[0], 2 + int(rng() % 6), 1 + int(rng() % 4), perModule, &modules);
        const int quiet = (symbol.width / perModule - modules) / 2;
        const int border = 1 + int(rng() % 2);
        const int cut = std::max(0, quiet - border) * perModule;
        GrayImage label =
            Blank(symbol.width - 2 * cut, symbol.height - 2 * cut, std::uint8_t(215 + rng() % 35));
        for (int y = 0; y < label.height; ++y)
            for (int x = 0; x < label.width; ++x)
                if (symbol.pixels[std::size_t(y + cut) * symbol.width + std::size_t(x + cut)] < 128)
                    label.pixels[std::size_t(y) * label.width + x] = 20;
        const double scale = std::min(3 + 2 * unit(rng), fit * perModule / label.width) / perModule;
        PlaceCurved(canvas, label, scale, perModule, (unit(rng) - 0.5) * 0.5, 1.7 + unit(rng),
                    0.4 + 0.5 * unit(rng));
        break;
    }
    case Spoil::ScreenPhoto: {
        // The code as the screen shows it: level H, with a solid black block (a logo, a
        // redaction) over about a third of its side in the data area.
        const int perModule = 1;
        GrayImage symbol = SymbolAtLevel(texts[0], 2 + int(rng() % 4), 4, perModule, &modules);
        const int quiet = (symbol.width - modules) / 2;
        const int block = int(modules * (0.28 + 0.06 * unit(rng)));
        const int top = quiet + 9 + int(rng() % std::max(1, modules - 18 - block));
        const int left = quiet + 9 + int(rng() % std::max(1, modules - 18 - block));
        for (int y = top; y < top + block; ++y)
            for (int x = left; x < left + block * 3 / 2 && x < quiet + modules - 1; ++x)
                symbol.pixels[std::size_t(y) * symbol.width + std::size_t(x)] = 0;
        // The symbol fills the frame's height; the frame cuts one side's quiet zone off, up to
        // the symbol's edge or half a module beyond it.
        const int side = int(rng() % 4);
        const double module = canvas.height / (modules + 0.5 * unit(rng) + 1.0);
        const double span = modules * module;
        double x0 = cx - span / 2, y0 = cy - span / 2;
        const double gap = 0.5 * unit(rng) * module;
        if (side == 0)
            x0 = gap;
        else if (side == 1)
            y0 = gap;
        else if (side == 2)
            x0 = canvas.width - gap - span;
        else
            y0 = canvas.height - gap - span;
        // The screen: lit white, black not quite black, the pixel grid as faint stripes.
        const double white = 200 + 40 * unit(rng), black = 25 + 35 * unit(rng);
        const double pitch = 2.5 + 2 * unit(rng);
        const PointF jitter = {(unit(rng) - 0.5) * 0.03, (unit(rng) - 0.5) * 0.03};
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x) {
                // A slight keystone: the camera not quite square to the screen.
                const double u = (x - x0) / module * (1 + jitter.x * (y - cy) / canvas.height),
                             v = (y - y0) / module * (1 + jitter.y * (x - cx) / canvas.width);
                const int c = int(std::floor(u)) + quiet, r = int(std::floor(v)) + quiet;
                const bool dark =
                    c >= 0 && r >= 0 && c < symbol.width && r < symbol.height &&
                    symbol.pixels[std::size_t(r) * symbol.width + std::size_t(c)] == 0;
                const double grid = 1 - 0.12 * (0.5 + 0.5 * std::cos(2 * kPi * x / pitch));
                canvas.pixels[std::size_t(y) * canvas.width + x] =
                    std::uint8_t(std::clamp((dark ? black : white) * grid, 0.0, 255.0));
            }
        break;
    }
    default:
        break;
    }
    return texts;
}

// Draws the k-th symbol of an image of the first set's kinds, or of a kind whose spoiling acts
// on the symbol before it is placed (a marked, destroyed or crowded finder, a tilt, a scaled
// screen), and gives its text.
std::string PlaceSpoiledSymbol(GrayImage& image, Spoil spoil, int k, std::mt19937& rng,
                               std::uniform_real_distribution<double>& unit)
{
    const int width = image.width, height = image.height;
    const std::string text = RandomText(rng);
    GrayImage symbol = SymbolPixels(text, rng);
    double tilt = 0;
    double scale = 2.5 + 3 * unit(rng);
    double angle = (unit(rng) - 0.5) * 0.2;
    double jitter = 0.01;
    double cx = width / 2.0, cy = height / 2.0;
    switch (spoil) {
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
    case Spoil::NarrowQuiet:
        symbol = CrowdQuietZone(symbol, rng);
        scale = 1.8 + 2.5 * unit(rng);
        jitter = 0.02 + 0.03 * unit(rng);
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
    Place(image, symbol, cx, cy, scale, angle, jitter, rng, tilt);
    return text;
}

// What the camera, the print or the screen does to the whole image of a kind.
void SpoilWholeImage(GrayImage& image, Spoil spoil, std::mt19937& rng,
                     std::uniform_real_distribution<double>& unit)
{
    const int width = image.width, height = image.height;
    switch (spoil) {
    case Spoil::Blur:
        BoxBlur(image, 1 + int(rng() % 2));
        break;
    case Spoil::Noise:
        AddNoise(image, 15 + 30 * unit(rng), rng);
        break;
    case Spoil::LowContrast: {
        const double low = 90 + 40 * unit(rng), span = 25 + 30 * unit(rng);
        for (auto& p : image.pixels)
            p = std::uint8_t(low + p * span / 255);
        AddNoise(image, 2, rng);
        break;
    }
    case Spoil::UnevenLight: {
        const double dark = 0.15 + 0.3 * unit(rng);
        const double ox = unit(rng) * width, oy = unit(rng) * height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double d = std::hypot(x - ox, y - oy) / std::hypot(width, height);
                auto& p = image.pixels[std::size_t(y) * width + x];
                p = std::uint8_t(p * std::clamp(1 - (1 - dark) * d * 1.6, dark, 1.0));
            }
        break;
    }
    case Spoil::Jpeg:
        image = JpegRoundTrip(image, 8 + int(rng() % 25));
        break;
    case Spoil::Inverted:
        for (auto& p : image.pixels)
            p = std::uint8_t(255 - p);
        AddNoise(image, 4, rng);
        break;
    case Spoil::ScaledScreen:
        break; // a screen grab: sharp apart from the scaling
    case Spoil::Curved:
    case Spoil::Dots:
    case Spoil::TurnedTilted:
        Soften(image);
        AddNoise(image, 4, rng);
        image = JpegRoundTrip(image, 60 + int(rng() % 30));
        break;
    case Spoil::CodeInCode:
    case Spoil::SteepShear:
    case Spoil::BullsEye:
    case Spoil::ScreenPhoto:
        Soften(image);
        AddNoise(image, 4 + 2 * unit(rng), rng);
        image = JpegRoundTrip(image, 50 + int(rng() % 40));
        break;
    case Spoil::TableEdge:
    case Spoil::BentLabel: {
        // Photographed where it lies: soft focus, light falling off across the frame.
        BoxBlur(image, 1);
        const double ox = unit(rng) * width, oy = unit(rng) * height;
        FallOff(image, ox, oy, 0.45, 0.55);
        AddNoise(image, 5, rng);
        image = JpegRoundTrip(image, 40 + int(rng() % 40));
        break;
    }
    case Spoil::HighDensity:
        Soften(image);
        AddNoise(image, 3, rng);
        image = JpegRoundTrip(image, 50 + int(rng() % 35));
        break;
    case Spoil::NarrowQuiet:
        // Printed labels, photographed: the narrow gap is what blur fills first.
        BoxBlur(image, 1);
        AddNoise(image, 4, rng);
        image = JpegRoundTrip(image, 30 + int(rng() % 40));
        break;
    case Spoil::Printed: {
        BoxBlur(image, 1);
        const double ox = unit(rng) * width, oy = unit(rng) * height;
        FallOff(image, ox, oy, 0.5, 0.5);
        Glare(image, rng);
        AddNoise(image, 6, rng);
        image = JpegRoundTrip(image, 30 + int(rng() % 40));
        break;
    }
    default:
        AddNoise(image, 3, rng);
        break;
    }
}

std::vector<SyntheticImage> MakeSet(std::uint32_t seed, int count, int width, int height,
                                    int firstKind, int kinds)
{
    // The kinds from Spoil::CodeInCode on draw from a generator of their own, so that adding
    // them left every image of the kinds before them as it was.
    std::mt19937 first(seed), later(seed ^ 0x5eedu);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<SyntheticImage> set;
    for (int i = 0; i < count; ++i) {
        SyntheticImage item;
        item.spoil = Spoil(firstKind + i % kinds);
        std::mt19937& rng = item.spoil >= Spoil::CodeInCode ? later : first;
        item.image = Blank(width, height);
        Background(item.image, rng);
        const int codes = item.spoil == Spoil::SeveralCodes ? 2 + int(rng() % 3) : 1;
        if (item.spoil >= Spoil::CodeInCode)
            item.texts = PlaceScene(item.image, item.spoil, rng);
        else
            for (int k = 0; k < codes; ++k)
                item.texts.push_back(
                    item.spoil >= Spoil::Curved
                        ? PlaceShaped(item.image, item.spoil, rng)
                        : PlaceSpoiledSymbol(item.image, item.spoil, k, rng, unit));
        SpoilWholeImage(item.image, item.spoil, rng, unit);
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

GrayImage MakeNoisyCameraFrame(int width, int height, std::uint32_t noiseSeed)
{
    GrayImage frame = MakeCameraFrame(width, height, true, 11);
    std::mt19937 rng(noiseSeed);
    std::normal_distribution<double> noise(0, 40);
    for (auto& p : frame.pixels)
        p = static_cast<unsigned char>(std::clamp(p + noise(rng), 0.0, 255.0));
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

GrayImage MakeSpoiledCodesFrame(int width, int height, int module, bool eraseFinder,
                                std::uint32_t seed)
{
    std::mt19937 rng(seed);
    GrayImage frame = Blank(width, height);
    const int pitch = 1; // modules of light between neighbouring symbols' quiet zones
    for (int top = 0, row = 0; top < height; ++row) {
        int tallest = 0;
        for (int left = 0; left < width;) {
            int modules = 0;
            GrayImage symbol = SymbolPixels(RandomText(rng), rng, 0, 1, &modules);
            const int quiet = (symbol.width - modules) / 2;
            auto function = [&](int r, int c) {
                const int far = modules - 8;
                return (r < 9 && c < 9) || (r < 9 && c >= far) || (r >= far && c < 9) || r == 6 ||
                       c == 6;
            };
            for (int r = 0; r < modules; ++r)
                for (int c = 0; c < modules; ++c) {
                    auto& p = symbol.pixels[std::size_t(r + quiet) * std::size_t(symbol.width) +
                                            std::size_t(c + quiet)];
                    const bool erased = eraseFinder && r < 8 && c >= modules - 8;
                    if (erased)
                        p = 255;
                    else if (!function(r, c) && rng() % 100 < 35)
                        p = std::uint8_t(255 - p);
                }
            const int side = (symbol.width - 2 * quiet + 2 * pitch) * module;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const int fx = left + x, fy = top + y;
                    const int sx = quiet - pitch + x / module, sy = quiet - pitch + y / module;
                    if (fx < width && fy < height)
                        frame.pixels[std::size_t(fy) * std::size_t(width) + std::size_t(fx)] =
                            symbol.pixels[std::size_t(sy) * std::size_t(symbol.width) +
                                          std::size_t(sx)];
                }
            left += side;
            tallest = std::max(tallest, side);
        }
        top += tallest;
    }
    return frame;
}
