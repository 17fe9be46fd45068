#include "decode/symbol_reader.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <vector>

#include "decode/alignment_search.h"
#include "decode/finder_outline.h"
#include "decode/finder_search.h"
#include "decode/module_bits.h"
#include "decode/module_mapping.h"
#include "decode/module_sampler.h"
#include "qrencode/core/qr_tables.h"

namespace {

// One sampling at a given version. formatExact tells whether both copies of the format
// information read without a wrong bit.
ReadAttempt ReadGrid(const ModuleBits& bits, const ModuleMapping& mapping, int version,
                     bool& formatExact)
{
    ReadAttempt attempt;
    FormatInformation format;
    formatExact = false;
    if (!ReadFormatInformation(bits, format))
        return attempt;
    formatExact = format.exact;
    if (version >= 7) {
        const int named = ReadVersionInformation(bits);
        if (named != 0 && named != version) {
            attempt.versionSeen = named;
            return attempt;
        }
    }
    std::vector<std::uint8_t> data;
    if (!ReadDataCodewords(bits, version, format, data))
        return attempt;
    const int size = SymbolSize(version);
    ReadSymbol& out = attempt.symbol;
    out.version = version;
    out.level = format.level;
    out.quad[0] = mapping.Map(0, 0);
    out.quad[1] = mapping.Map(size, 0);
    out.quad[2] = mapping.Map(size, size);
    out.quad[3] = mapping.Map(0, size);
    attempt.outcome =
        ParseSegments(data, version, out.data) ? ReadOutcome::Read : ReadOutcome::Unreadable;
    return attempt;
}

ReadAttempt AttemptWith(const BinaryImage& img, const ModuleMapping& mapping, int version,
                        Taps taps)
{
    const ModuleBits bits = Sample(img, mapping, SymbolSize(version), taps);
    bool exact = false;
    ReadAttempt attempt = ReadGrid(bits, mapping, version, exact);
    if (attempt.Settled())
        return attempt;
    // A mirrored symbol reads as the transposed grid. Its format bits, read in the wrong order,
    // still decode to some format about half the time, so a failed read is not proof that the
    // grid is the right way round; both copies read without a wrong bit are.
    if (exact)
        return attempt;
    return ReadGrid(bits.Transposed(), mapping, version, exact);
}

// Whether the timing lines (row and column 6 between the finders) alternate where the mapping
// puts them, allowing a third of their modules wrong: with a finder destroyed they and the two
// other finders are what shows that a guessed corner is right.
bool TimingInPlace(const BinaryImage& img, const ModuleMapping& mapping, int size)
{
    int wrong = 0, checked = 0;
    for (int i = 8; i <= size - 9; ++i) {
        const bool dark = i % 2 == 0;
        wrong += DarkAt(img, mapping.Map(i + 0.5, 6.5)) != dark;
        wrong += DarkAt(img, mapping.Map(6.5, i + 0.5)) != dark;
        checked += 2;
    }
    return wrong * 3 <= checked;
}

// The function patterns a mapping must show before a read is tried: all three finders, or,
// with one finder lost, the other two and the timing lines.
bool Placed(const BinaryImage& img, const ModuleMapping& mapping, int size,
            std::optional<Corner> lost)
{
    return FindersInPlace(img, mapping, size, lost) && (!lost || TimingInPlace(img, mapping, size));
}

// The ways of sampling a module, in the order tried: at its centre; from the interpolated gray
// level; with five taps; with the blur between neighbouring modules undone.
constexpr Taps kTapsInOrder[] = {Taps::Centre, Taps::Between, Taps::Five, Taps::Deblurred};

// Samples with the first `tapsTried` ways of kTapsInOrder, as long as the finder patterns are
// in place, until one reads.
ReadAttempt Attempt(const BinaryImage& img, const ModuleMapping& mapping, int version,
                    WorkBudget& budget, std::optional<Corner> lost = std::nullopt,
                    std::size_t tapsTried = std::size(kTapsInOrder))
{
    const int size = SymbolSize(version);
    budget.Spend(3 * 49 + (lost ? 2 * size : 0));
    if (!Placed(img, mapping, size, lost))
        return {};
    for (const Taps taps : std::span(kTapsInOrder).first(tapsTried)) {
        if (budget.Exhausted())
            break;
        // A sampling (one probe a module at the centre, four or five with more taps) and two
        // readings of it, each worth about a probe a module.
        budget.Spend(std::int64_t(size) * size * (taps == Taps::Centre ? 3 : 7));
        ReadAttempt attempt = AttemptWith(img, mapping, version, taps);
        if (attempt.Settled())
            return attempt;
    }
    return {};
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

// Nudges of the fourth anchor, in modules, for small symbols that failed to read.
constexpr int kMaxNudgedVersion = 6;
constexpr double kNudges[8][2] = {{-0.5, 0},    {0.5, 0},   {0, -0.5},   {0, 0.5},
                                  {-0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}, {0.5, -0.5}};

// Puts `version` right after position k of the list of versions to try.
void TryNext(std::vector<int>& versions, std::size_t k, int version)
{
    if (k + 1 < versions.size() && versions[k + 1] == version)
        return;
    versions.insert(versions.begin() + std::ptrdiff_t(k) + 1, version);
}

// Under strong perspective the three centres alone (an affine mapping) put the rings of the
// nearer finders a module or more off. Each finder's own module size gives the local scale:
// points on its rings, spaced by that scale along the affine's axes, fit a perspective.
bool FitWithFinderScales(const std::vector<Anchor>& centres, const Perspective& affine,
                         const CornerModules& modules, Perspective& out)
{
    // The affine's module steps are the means along the top and the left edge.
    const double alongTop = (modules[0] + modules[1]) / 2,
                 alongLeft = (modules[0] + modules[2]) / 2;
    if (!(alongTop > 0 && alongLeft > 0))
        return false;
    std::vector<Anchor> points;
    for (int i = 0; i < 3; ++i) {
        const PointF m = centres[std::size_t(i)].module, c = centres[std::size_t(i)].image;
        const double own = modules[std::size_t(i)];
        const PointF ex = (own / alongTop) * (affine.Map(m.x + 1, m.y) - affine.Map(m.x, m.y));
        const PointF ey = (own / alongLeft) * (affine.Map(m.x, m.y + 1) - affine.Map(m.x, m.y));
        points.push_back(centres[std::size_t(i)]);
        for (const double d : {-3.0, 3.0}) {
            points.push_back({{m.x + d, m.y}, c + d * ex});
            points.push_back({{m.x, m.y + d}, c + d * ey});
        }
    }
    return FitAnchors(points, out);
}

// Module sizes of three finders differ enough to be worth a perspective of their own.
bool ScalesDiffer(const std::optional<CornerModules>& modules)
{
    if (!modules)
        return false;
    const auto [lo, hi] = std::minmax_element(modules->begin(), modules->end());
    return *lo > 0 && *hi > *lo * 1.15;
}

// The perspective through the outer corners of the three finder patterns (and their centres)
// for a symbol of `size` modules.
bool FitOutlines(const std::vector<Anchor>& centres, const PointF outlines[3][4], Perspective& out)
{
    std::vector<Anchor> points = centres;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) {
            const PointF m = centres[std::size_t(i)].module;
            const double dx = (k == 1 || k == 2) ? 3.5 : -3.5, dy = k >= 2 ? 3.5 : -3.5;
            points.push_back({{m.x + dx, m.y + dy}, outlines[i][k]});
        }
    return FitAnchors(points, out);
}

// Under strong perspective the right angle of the symbol can sit at another corner of the
// triangle of centres than the squarest one: the outlines tell which it is. Reorders the
// centres, their outlines and module sizes so that the symbol's corner comes first.
void PutCornerFirst(PointF& tl, PointF& tr, PointF& bl, PointF traced[3][4], CornerModules& modules)
{
    const PointF at[3] = {tl, tr, bl};
    double misfit[3];
    for (int i = 0; i < 3; ++i)
        misfit[i] = CornerMisfit(traced[i], at[i], at[(i + 1) % 3], at[(i + 2) % 3]);
    const int best = int(std::min_element(misfit, misfit + 3) - misfit);
    if (best == 0 || misfit[best] + 0.2 >= misfit[0])
        return;
    int order[3] = {best, (best + 1) % 3, (best + 2) % 3};
    const PointF u = at[order[1]] - at[best], v = at[order[2]] - at[best];
    if (u.x * v.y - u.y * v.x < 0) // top right lies clockwise of the corner
        std::swap(order[1], order[2]);
    PointF reordered[3][4];
    const CornerModules before = modules;
    for (int i = 0; i < 3; ++i)
        std::copy(traced[order[i]], traced[order[i]] + 4, reordered[i]);
    tl = at[order[0]], tr = at[order[1]], bl = at[order[2]];
    for (int i = 0; i < 3; ++i) {
        std::copy(reordered[i], reordered[i] + 4, traced[i]);
        modules[std::size_t(i)] = before[std::size_t(order[i])];
    }
}

// A read from a first mapping, with the anchors found on the way (the finder centres and the
// alignment patterns) and the mapping through them.
struct StartedRead {
    ReadAttempt attempt;
    std::vector<Anchor> anchors;
    Perspective fit;
};

// Reads from a first mapping: the alignment patterns found from it, then the mappings through
// them, then the first mapping itself.
StartedRead ReadFromStart(const BinaryImage& image, WorkBudget& budget, int version,
                          const std::vector<Anchor>& centres, std::optional<Corner> lost,
                          const Perspective& start)
{
    StartedRead read{{}, centres, start};
    std::vector<Anchor>& anchors = read.anchors;
    Perspective& fit = read.fit;
    ModuleMapping grid;
    LocateAlignment(image, version, anchors, fit, version >= 7 ? &grid : nullptr, budget);
    std::vector<ModuleMapping> mappings;
    if (lost && anchors.size() > 3) {
        // The guessed corner only led to the alignment patterns: the grid is held by what was
        // seen.
        std::vector<Anchor> seen = anchors;
        seen.erase(seen.begin() + int(*lost));
        Perspective held;
        if (FitAnchors(seen, held))
            mappings.emplace_back(held);
    } else if (version >= 7 && anchors.size() > 4)
        mappings.push_back(grid);
    if (anchors.size() > 3)
        mappings.emplace_back(fit);
    mappings.emplace_back(start);
    for (const auto& mapping : mappings) {
        read.attempt = Attempt(image, mapping, version, budget, lost);
        if (read.attempt.Settled())
            break;
    }
    return read;
}

// Small symbols have at most one point besides the finders to hold the grid, and with modules
// of a pixel or two its position is uncertain: reads with that point (or, without one, the
// corner opposite the top left at module `far`) nudged around.
ReadAttempt ReadNudged(const BinaryImage& image, WorkBudget& budget, int version,
                       const std::vector<Anchor>& anchors, const Perspective& fit, double far)
{
    const double at = anchors.size() > 3 ? anchors[3].module.x : far;
    const PointF base = anchors.size() > 3 ? anchors[3].image : fit.Map(far, far);
    const PointF unitX = fit.Map(at + 1, at) - fit.Map(at, at);
    const PointF unitY = fit.Map(at, at + 1) - fit.Map(at, at);
    for (const auto& n : kNudges) {
        std::vector<Anchor> nudged(anchors.begin(), anchors.begin() + 3);
        nudged.push_back({{at, at}, base + n[0] * unitX + n[1] * unitY});
        Perspective p;
        if (!FitAnchors(nudged, p))
            continue;
        // Nudged reads are for small versions, which carry no version information. A nudge
        // mends the grid, not blur: each is sampled at module centres only.
        ReadAttempt attempt = Attempt(image, ModuleMapping(p), version, budget, std::nullopt, 1);
        if (attempt.Found())
            return attempt;
    }
    return {};
}

} // namespace

ReadAttempt SymbolReader::FromFinders(PointF tl, PointF tr, PointF bl, double axisModule,
                                      std::optional<CornerModules> cornerModules,
                                      std::optional<Corner> lost)
{
    if (!(axisModule > 0.3) || budget_.Exhausted())
        return {};
    // Tracing the outlines: 48 rays from each centre, each some eight modules long.
    budget_.Spend(std::int64_t(3 * 48 * 8 * std::max(1.0, std::min(axisModule, 50.0))));
    // The finder patterns' own outlines, traced once for all versions: where the centres
    // alone do not place the patterns (strong perspective along any direction), they do.
    PointF traced[3][4];
    // A guessed corner has no outline to trace.
    const bool outlined = !lost && FinderOutline(image_, tl, axisModule, traced[0]) &&
                          FinderOutline(image_, tr, axisModule, traced[1]) &&
                          FinderOutline(image_, bl, axisModule, traced[2]);
    if (outlined) {
        CornerModules modules = cornerModules.value_or(CornerModules{});
        PutCornerFirst(tl, tr, bl, traced, modules);
        if (cornerModules)
            cornerModules = modules;
    }

    // Finder runs are measured along the image axes: across a turned symbol they are longer
    // than seven modules by 1 / max(|cos|, |sin|) of the turn.
    const PointF along = tr - tl;
    const double length = std::hypot(along.x, along.y);
    const double module =
        length > 0 ? axisModule * std::max(std::fabs(along.x), std::fabs(along.y)) / length
                   : axisModule;
    const double across = (Distance(tl, tr) + Distance(tl, bl)) / 2 / module + 7;
    std::vector<int> versions = VersionsAround(across);

    PointF outlines[3][4];
    const double down = Distance(tl, bl);
    if (outlined && length > 0 && down > 0) {
        const PointF ex = (module / length) * along, ey = (module / down) * (bl - tl);
        LabelOutline(traced[0], tl, ex, ey, outlines[0]);
        LabelOutline(traced[1], tr, ex, ey, outlines[1]);
        LabelOutline(traced[2], bl, ex, ey, outlines[2]);
    }

    for (std::size_t k = 0; k < versions.size() && k < kMaxVersionTries; ++k) {
        if (budget_.Exhausted())
            break;
        const int version = versions[k];
        const int size = SymbolSize(version);
        const double far = size - 3.5;
        const std::vector<Anchor> centres = {{{3.5, 3.5}, tl}, {{far, 3.5}, tr}, {{3.5, far}, bl}};
        Perspective fromOutlines;
        const bool haveOutlines = outlined && FitOutlines(centres, outlines, fromOutlines) &&
                                  FindersInPlace(image_, ModuleMapping(fromOutlines), size);
        Perspective affine;
        if (!FitAnchors(centres, affine))
            continue;
        // The finder patterns sit at the anchors: a cheap check before any alignment search.
        bool startsFromOutlines = false;
        if (!Placed(image_, ModuleMapping(affine), size, lost)) {
            Perspective scaled;
            if (ScalesDiffer(cornerModules) &&
                FitWithFinderScales(centres, affine, *cornerModules, scaled) &&
                Placed(image_, ModuleMapping(scaled), size, lost))
                affine = scaled;
            else if (haveOutlines)
                affine = fromOutlines, startsFromOutlines = true;
            else
                continue;
        }
        StartedRead read = ReadFromStart(image_, budget_, version, centres, lost, affine);
        if (!read.attempt.Settled() && haveOutlines && !startsFromOutlines)
            read = ReadFromStart(image_, budget_, version, centres, lost, fromOutlines);
        if (read.attempt.Found())
            return std::move(read.attempt);
        if (read.attempt.versionSeen != 0) {
            // The version information outweighs the spacing: try that version next.
            TryNext(versions, k, read.attempt.versionSeen);
            continue;
        }
        if (version > kMaxNudgedVersion || lost)
            continue;
        ReadAttempt nudged = ReadNudged(image_, budget_, version, read.anchors, read.fit, far);
        if (nudged.Found())
            return nudged;
    }
    return {};
}

ReadAttempt SymbolReader::FromCorners(const PointF corners[4])
{
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y))
            return {};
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
        if (budget_.Exhausted())
            return {};
        const int size = SymbolSize(versions[k]);
        const double s = size;
        const PointF src[4] = {{0, 0}, {0, s}, {s, s}, {s, 0}};
        Perspective p;
        if (!Perspective::FromQuads(src, dst, p))
            return {};
        ReadAttempt attempt = Attempt(image_, ModuleMapping(p), versions[k], budget_);
        if (placedVersion == 0 && FindersInPlace(image_, ModuleMapping(p), size))
            placedVersion = versions[k];
        if (attempt.Found())
            return attempt;
        if (attempt.versionSeen != 0)
            TryNext(versions, k, attempt.versionSeen);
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
        return {};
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
    return FromFinders(tl.center, tr.center, bl.center, axisModule);
}
