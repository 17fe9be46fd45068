#include "decode/symbol_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "decode/finder_search.h"
#include "decode/module_bits.h"
#include "decode/module_mapping.h"
#include "qrencode/qr_tables.h"

namespace {

bool InImage(const BinaryImage& img, PointF p)
{
    return p.x >= 0 && p.y >= 0 && p.x < img.width() && p.y < img.height();
}

bool DarkAt(const BinaryImage& img, PointF p)
{
    // Compare in floating point first: a wild mapping must not overflow the int conversion.
    return InImage(img, p) && img.dark(int(p.x), int(p.y));
}

// Each module from the pixel at its centre, or, more patiently, by the majority of five points
// around the centre, which rides over blur, noise and a slightly misplaced grid.
enum class Taps { Centre, Between, Five };

ModuleBits Sample(const BinaryImage& img, const ModuleMapping& mapping, int size, Taps taps)
{
    ModuleBits bits(size);
    static constexpr double kSpread = 0.22;
    static constexpr double kOffsets[5][2] = {
        {0, 0}, {-kSpread, -kSpread}, {kSpread, -kSpread}, {-kSpread, kSpread}, {kSpread, kSpread}};
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            if (taps == Taps::Centre) {
                bits.set(r, c, DarkAt(img, mapping.Map(c + 0.5, r + 0.5)));
                continue;
            }
            if (taps == Taps::Between) {
                const PointF p = mapping.Map(c + 0.5, r + 0.5);
                bits.set(r, c, img.DarkBetween(p.x, p.y));
                continue;
            }
            int dark = 0;
            for (const auto& o : kOffsets)
                dark += DarkAt(img, mapping.Map(c + 0.5 + o[0], r + 0.5 + o[1]));
            bits.set(r, c, dark >= 3);
        }
    return bits;
}

// Runs of an alignment pattern through (x, y) along (dx, dy): a dark centre of one module
// between light and dark rings. Gives the centre's offset from (x, y).
bool AlignmentLine(const BinaryImage& img, int x, int y, int dx, int dy, double module,
                   double& offset)
{
    const int limit = int(module * 2) + 2;
    auto run = [&](int& px, int& py, int sx, int sy, bool dark) {
        int n = 0;
        while (n <= limit && img.dark(px, py) == dark && px >= 0 && py >= 0 &&
               px < img.width() && py < img.height())
            ++n, px += sx, py += sy;
        return n;
    };
    if (!img.dark(x, y))
        return false;
    int fx = x, fy = y, bx = x - dx, by = y - dy;
    const int forward = run(fx, fy, dx, dy, true);
    const int backward = run(bx, by, -dx, -dy, true);
    const int lightForward = run(fx, fy, dx, dy, false);
    const int lightBackward = run(bx, by, -dx, -dy, false);
    const int darkForward = run(fx, fy, dx, dy, true);
    const int darkBackward = run(bx, by, -dx, -dy, true);
    const double tolerance = module * 0.75 + 0.5;
    auto near = [&](int len) { return std::fabs(len - module) <= tolerance; };
    if (!near(forward + backward) || !near(lightForward) || !near(lightBackward) ||
        darkForward < module * 0.4 || darkBackward < module * 0.4)
        return false;
    offset = (forward - backward) / 2.0;
    return true;
}

// The alignment pattern nearest to the predicted centre, within `radius` pixels.
bool FindAlignment(const BinaryImage& img, PointF guess, double module, double radius,
                   PointF& out)
{
    if (!InImage(img, guess))
        return false;
    const int gx = int(guess.x), gy = int(guess.y);
    const int reach = std::max(2, int(radius));
    for (int ring = 0; ring <= reach; ++ring)
        for (int dy = -ring; dy <= ring; ++dy)
            for (int dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring)
                    continue;
                const int x = gx + dx, y = gy + dy;
                double ox, oy;
                if (!AlignmentLine(img, x, y, 1, 0, module, ox))
                    continue;
                const int cx = int(std::floor(x + ox));
                if (!AlignmentLine(img, cx, y, 0, 1, module, oy))
                    continue;
                const int cy = int(std::floor(y + oy));
                double ox2;
                if (!AlignmentLine(img, cx, cy, 1, 0, module, ox2))
                    continue;
                out = {cx + ox2 + 0.5, y + oy + 0.5};
                return true;
            }
    return false;
}

// Whether the three finder patterns (with their separators) appear where the mapping puts
// them: a cheap test that turns away chance triples and wild mappings before any real work.
bool FindersInPlace(const BinaryImage& img, const ModuleMapping& mapping, int size)
{
    int wrong = 0, checked = 0;
    const int origins[3][2] = {{0, 0}, {size - 7, 0}, {0, size - 7}};
    for (const auto& o : origins)
        for (int r = -1; r <= 7; ++r)
            for (int c = -1; c <= 7; ++c) {
                const int row = o[1] + r, column = o[0] + c;
                if (row < 0 || column < 0 || row >= size || column >= size)
                    continue;
                const int ring = std::min(std::min(r, c), std::min(6 - r, 6 - c));
                const bool dark = ring == 0 || ring >= 2;
                ++checked;
                if (DarkAt(img, mapping.Map(column + 0.5, row + 0.5)) != dark)
                    ++wrong;
            }
    return wrong * 6 <= checked;
}

// One sampling at a given version. versionSeen receives the version information when it names
// another version.
ReadOutcome AttemptWith(const BinaryImage& img, const ModuleMapping& mapping, int version,
                        Taps taps, ReadSymbol& out, int& versionSeen)
{
    const int size = SymbolSize(version);
    ModuleBits bits = Sample(img, mapping, size, taps);
    FormatInformation format;
    if (!ReadFormatInformation(bits, format)) {
        // A mirrored symbol reads as the transposed grid.
        bits = bits.Transposed();
        if (!ReadFormatInformation(bits, format))
            return ReadOutcome::NotFound;
    }
    if (version >= 7) {
        const int named = ReadVersionInformation(bits);
        if (named != 0 && named != version) {
            versionSeen = named;
            return ReadOutcome::NotFound;
        }
    }
    std::vector<std::uint8_t> data;
    if (!ReadDataCodewords(bits, version, format, data))
        return ReadOutcome::NotFound;
    out.version = version;
    out.level = format.level;
    out.quad[0] = mapping.Map(0, 0);
    out.quad[1] = mapping.Map(size, 0);
    out.quad[2] = mapping.Map(size, size);
    out.quad[3] = mapping.Map(0, size);
    return ParseSegments(data, version, out.data) ? ReadOutcome::Read : ReadOutcome::Unreadable;
}

// Samples at the centres first and, when that fails where the finder patterns are in place,
// from the interpolated gray level, then with five taps per module.
ReadOutcome Attempt(const BinaryImage& img, const ModuleMapping& mapping, int version,
                    ReadSymbol& out, int& versionSeen)
{
    if (!FindersInPlace(img, mapping, SymbolSize(version)))
        return ReadOutcome::NotFound;
    for (const Taps taps : {Taps::Centre, Taps::Between, Taps::Five}) {
        const ReadOutcome outcome = AttemptWith(img, mapping, version, taps, out, versionSeen);
        if (outcome != ReadOutcome::NotFound || versionSeen != 0)
            return outcome;
    }
    return ReadOutcome::NotFound;
}

// Versions worth trying around an estimate, nearest first.
std::vector<int> VersionsAround(double estimatedSize)
{
    const int guess = std::clamp(int(std::lround((estimatedSize - 17) / 4)), 1, QrMaxVersion);
    std::vector<int> versions;
    for (int delta : {0, 1, -1, 2, -2})
        if (IsQrVersion(guess + delta))
            versions.push_back(guess + delta);
    return versions;
}

// A module position and where it lies in the image.
struct Anchor {
    PointF module;
    PointF image;
};

// The perspective through the anchors: the three finder centres give an affine mapping (the
// fourth corner of the parallelogram), four or more a least-squares fit.
bool FitAnchors(const std::vector<Anchor>& anchors, Perspective& out)
{
    std::vector<PointF> src, dst;
    for (const auto& a : anchors)
        src.push_back(a.module), dst.push_back(a.image);
    if (anchors.size() == 3) {
        src.push_back(src[1] + src[2] - src[0]);
        dst.push_back(dst[1] + dst[2] - dst[0]);
    }
    return Perspective::Fit(src.data(), dst.data(), int(src.size()), out);
}

// Finds the alignment patterns one by one, nearest to the finders first, each predicted from
// the fit of those found so far, so that perspective and bending are followed step by step.
// Gives the final fit and, from version 7 on, a grid mapping through all alignment centres.
void LocateAlignment(const BinaryImage& img, int version, std::vector<Anchor>& anchors,
                     Perspective& fit, ModuleMapping* grid)
{
    const auto coords = AlignmentCoordinates(version);
    const std::size_t n = coords.size();
    if (n == 0)
        return;
    const int last = int(n) - 1;
    struct Position {
        int i, j;
    };
    std::vector<Position> order;
    for (int j = 0; j < int(n); ++j)
        for (int i = 0; i < int(n); ++i)
            if (!((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)))
                order.push_back({i, j});
    std::stable_sort(order.begin(), order.end(), [&](Position a, Position b) {
        return coords[std::size_t(a.i)] + coords[std::size_t(a.j)] <
               coords[std::size_t(b.i)] + coords[std::size_t(b.j)];
    });
    std::vector<PointF> located(n * n);
    std::vector<std::uint8_t> found(n * n, 0);
    for (const Position& p : order) {
        const double column = coords[std::size_t(p.i)] + 0.5, row = coords[std::size_t(p.j)] + 0.5;
        const PointF predicted = fit.Map(column, row);
        const double module = (Distance(fit.Map(column - 0.5, row), fit.Map(column + 0.5, row)) +
                               Distance(fit.Map(column, row - 0.5), fit.Map(column, row + 0.5))) /
                              2;
        if (!(module > 0.5 && module < 500))
            continue;
        // Before any alignment pattern is found the prediction is only affine: look wider.
        const double radius = module * (anchors.size() <= 3 ? 5 : 2.5);
        PointF at;
        if (!FindAlignment(img, predicted, module, radius, at))
            continue;
        located[std::size_t(p.j) * n + std::size_t(p.i)] = at;
        found[std::size_t(p.j) * n + std::size_t(p.i)] = 1;
        anchors.push_back({{column, row}, at});
        Perspective refit;
        if (FitAnchors(anchors, refit))
            fit = refit;
    }
    if (!grid || n < 3)
        return;
    std::vector<double> bounds(n);
    for (std::size_t i = 0; i < n; ++i)
        bounds[i] = coords[i] + 0.5;
    std::vector<PointF> points(n * n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i)
            points[j * n + i] = found[j * n + i] ? located[j * n + i] : fit.Map(bounds[i], bounds[j]);
    ModuleMapping::FromGrid(bounds, points, *grid);
}

// Length in pixels of one module along the diagonal from an outer corner into its finder
// pattern, 0 when the 1:1:3:1:1 runs are not there.
double DiagonalModule(const BinaryImage& img, PointF from, PointF to)
{
    const double length = Distance(from, to);
    if (!(length > 4 && length < 1e5))
        return 0;
    const double step = 0.5;
    const PointF unit = (step / length) * (to - from);
    const int steps = int(length / 2 / step);
    int runs[5] = {0, 0, 0, 0, 0};
    int index = -1;
    bool colour = false;
    PointF p = from;
    for (int s = 0; s < steps; ++s, p = p + unit) {
        const bool dark = DarkAt(img, p);
        if (index < 0) {
            if (!dark) {
                if (s * step > length / 8)
                    return 0;
                continue;
            }
            index = 0;
            colour = true;
        }
        if (dark != colour) {
            if (++index == 5)
                break;
            colour = dark;
        }
        ++runs[index];
    }
    if (index < 4)
        return 0;
    const double total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
    const double m = total / 7;
    for (int i : {0, 1, 3, 4})
        if (std::fabs(runs[i] - m) > m * 0.75)
            return 0;
    if (std::fabs(runs[2] - 3 * m) > m * 1.5)
        return 0;
    return m * step;
}

constexpr std::size_t kMaxVersionTries = 8;

// Puts `version` right after position k of the list of versions to try.
void TryNext(std::vector<int>& versions, std::size_t k, int version)
{
    if (k + 1 < versions.size() && versions[k + 1] == version)
        return;
    versions.insert(versions.begin() + std::ptrdiff_t(k) + 1, version);
}

} // namespace

ReadOutcome SymbolReader::FromFinders(PointF tl, PointF tr, PointF bl, double axisModule,
                                      ReadSymbol& out)
{
    if (!(axisModule > 0.3))
        return ReadOutcome::NotFound;
    // Finder runs are measured along the image axes: across a turned symbol they are longer
    // than seven modules by 1 / max(|cos|, |sin|) of the turn.
    const PointF along = tr - tl;
    const double length = std::hypot(along.x, along.y);
    const double module =
        length > 0 ? axisModule * std::max(std::fabs(along.x), std::fabs(along.y)) / length
                   : axisModule;
    const double across = (Distance(tl, tr) + Distance(tl, bl)) / 2 / module + 7;
    std::vector<int> versions = VersionsAround(across);
    for (std::size_t k = 0; k < versions.size() && k < kMaxVersionTries; ++k) {
        const int version = versions[k];
        const int size = SymbolSize(version);
        const double far = size - 3.5;
        std::vector<Anchor> anchors = {{{3.5, 3.5}, tl}, {{far, 3.5}, tr}, {{3.5, far}, bl}};
        Perspective affine;
        // The finder patterns sit at the anchors: a cheap check before any alignment search.
        if (!FitAnchors(anchors, affine) || !FindersInPlace(image_, ModuleMapping(affine), size))
            continue;
        Perspective fit = affine;
        ModuleMapping grid;
        LocateAlignment(image_, version, anchors, fit, version >= 7 ? &grid : nullptr);
        std::vector<ModuleMapping> mappings;
        if (version >= 7 && anchors.size() > 4)
            mappings.push_back(grid);
        if (anchors.size() > 3)
            mappings.emplace_back(fit);
        mappings.emplace_back(affine);
        for (const auto& mapping : mappings) {
            int named = 0;
            const ReadOutcome outcome = Attempt(image_, mapping, version, out, named);
            if (outcome != ReadOutcome::NotFound)
                return outcome;
            if (named != 0) {
                // The version information outweighs the spacing: try that version next.
                TryNext(versions, k, named);
                break;
            }
        }
    }
    return ReadOutcome::NotFound;
}

ReadOutcome SymbolReader::FromCorners(const PointF corners[4], ReadSymbol& out)
{
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y))
            return ReadOutcome::NotFound;
    const PointF ul = corners[0], dl = corners[1], dr = corners[2], ur = corners[3];
    // Modules across from the finder patterns seen along the diagonals.
    double across = 0;
    int estimates = 0;
    const PointF diagonals[3][2] = {{ul, dr}, {ur, dl}, {dl, ur}};
    for (const auto& d : diagonals) {
        const double module = DiagonalModule(image_, d[0], d[1]);
        if (module > 0) {
            across += Distance(d[0], d[1]) / module;
            ++estimates;
        }
    }
    std::vector<int> versions;
    if (estimates > 0)
        versions = VersionsAround(across / estimates);
    else
        for (int v = 1; v <= 10; ++v)
            versions.push_back(v);

    const PointF dst[4] = {ul, dl, dr, ur};
    int placedVersion = 0; // the first version whose finder patterns fit the corners
    for (std::size_t k = 0; k < versions.size() && k < kMaxVersionTries; ++k) {
        const int size = SymbolSize(versions[k]);
        const double s = size;
        const PointF src[4] = {{0, 0}, {0, s}, {s, s}, {s, 0}};
        Perspective p;
        if (!Perspective::FromQuads(src, dst, p))
            return ReadOutcome::NotFound;
        int named = 0;
        const ReadOutcome outcome = Attempt(image_, ModuleMapping(p), versions[k], out, named);
        if (placedVersion == 0 && FindersInPlace(image_, ModuleMapping(p), size))
            placedVersion = versions[k];
        if (outcome != ReadOutcome::NotFound)
            return outcome;
        if (named != 0)
            TryNext(versions, k, named);
    }

    // The corners alone did not do: find the finder centres near where they should be and read
    // from those, with the alignment patterns. A centre that cannot be found stays where the
    // corners put it.
    if (placedVersion == 0)
        placedVersion = versions.front();
    const double s = SymbolSize(placedVersion);
    const PointF src[4] = {{0, 0}, {0, s}, {s, s}, {s, 0}};
    Perspective p;
    if (!Perspective::FromQuads(src, dst, p))
        return ReadOutcome::NotFound;
    const double module = Distance(ul, ur) / s;
    FinderPattern tl, tr, bl;
    auto refine = [&](PointF guess, FinderPattern& f) {
        if (!RefineFinderCenter(image_, guess, module, f))
            f = {guess, module, 0};
    };
    refine(p.Map(3.5, 3.5), tl);
    refine(p.Map(3.5, s - 3.5), bl);
    refine(p.Map(s - 3.5, 3.5), tr);
    // FromFinders takes module sizes as measured along the image axes, like the finder search.
    const PointF along = ur - ul;
    const double axis = std::max(std::fabs(along.x), std::fabs(along.y));
    const double axisModule = axis > 0 ? module * std::hypot(along.x, along.y) / axis : module;
    return FromFinders(tl.center, tr.center, bl.center, axisModule, out);
}
