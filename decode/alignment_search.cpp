#include "decode/alignment_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "decode/module_sampler.h"
#include "qrencode/core/qr_tables.h"

namespace {

// Runs of an alignment pattern through (x, y) along (dx, dy): a dark centre of one module
// between light and dark rings. Gives the centre's offset from (x, y) and, when asked, how far
// the dark run through (x, y) reaches back and forward (as far as it was followed).
bool AlignmentLine(const BinaryImage& img, int x, int y, int dx, int dy, double module,
                   double& offset, int* back = nullptr, int* ahead = nullptr)
{
    const int limit = int(module * 2) + 2;
    auto run = [&](int& px, int& py, int sx, int sy, bool dark) {
        int n = 0;
        while (n <= limit && img.dark(px, py) == dark && px >= 0 && py >= 0 && px < img.width() &&
               py < img.height())
            ++n, px += sx, py += sy;
        return n;
    };
    if (!img.dark(x, y))
        return false;
    int fx = x, fy = y, bx = x - dx, by = y - dy;
    const int forward = run(fx, fy, dx, dy, true);
    const int backward = run(bx, by, -dx, -dy, true);
    if (back && ahead)
        *back = backward, *ahead = forward;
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

// Whether the rings round a candidate centre show at the module positions about it: the four
// of the light ring beside the centre light (its corners lie close to the dark ring of a round
// pattern, and blur darkens them) and the twelve of the dark ring that are not its corners
// (which a round pattern leaves light) dark, one in four allowed wrong for blur and noise.
bool RingsAround(const BinaryImage& img, PointF centre, const PointF axes[2])
{
    int light = 0, dark = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int ring = std::max(std::abs(dx), std::abs(dy));
            if (ring == 0 || std::abs(dx) == std::abs(dy))
                continue;
            const bool isDark = DarkAt(img, centre + double(dx) * axes[0] + double(dy) * axes[1]);
            if (ring == 1)
                light += !isDark;
            else
                dark += isDark;
        }
    return light >= 3 && dark >= 9;
}

} // namespace

// The alignment pattern nearest to the predicted centre, within `radius` pixels.
bool FindAlignment(const BinaryImage& img, PointF guess, double module, double radius, PointF& out,
                   WorkBudget& budget, const PointF* axes)
{
    if (!InImage(img, guess))
        return false;
    const int gx = int(guess.x), gy = int(guess.y);
    const int reach = std::max(2, int(radius));
    // Every position on one dark run of a row gives the same answer: the runs along the row are
    // the same, so is the centre they give and all that follows from it. Runs that held no
    // pattern are remembered for each row, one on either side of the guess (the rings widen
    // outward on both), and their other positions are not tried again.
    struct Span {
        int from = 0, to = 0; // [from, to)
        bool Holds(int x) const { return x >= from && x < to; }
    };
    std::vector<Span> failed(std::size_t(2 * (2 * reach + 1)));
    const auto failedAt = [&](int x, int y) -> Span& {
        return failed[std::size_t(2 * (y - gy + reach) + (x >= gx ? 1 : 0))];
    };
    // Tries one position: the pattern's runs along the row, down the column through the centre
    // they give, and along the row again.
    const auto tryAt = [&](int x, int y) {
        Span& known = failedAt(x, y);
        if (known.Holds(x))
            return false;
        double ox, oy;
        int back = 0, ahead = 0;
        const bool across = AlignmentLine(img, x, y, 1, 0, module, ox, &back, &ahead);
        if (back + ahead > 0)
            known = {x - back, x + ahead};
        if (!across)
            return false;
        const int cx = int(std::floor(x + ox));
        if (!AlignmentLine(img, cx, y, 0, 1, module, oy))
            return false;
        const int cy = int(std::floor(y + oy));
        double ox2;
        if (!AlignmentLine(img, cx, cy, 1, 0, module, ox2))
            return false;
        const PointF at = {cx + ox2 + 0.5, y + oy + 0.5};
        if (axes && !RingsAround(img, at, axes))
            return false;
        out = at;
        return true;
    };
    for (int ring = 0; ring <= reach; ++ring) {
        budget.Spend(4 * (8 * ring + 1)); // each position: a few runs looked at
        // The square ring row by row: its top row, the two ends of each row between, its
        // bottom row.
        for (int dy = -ring; dy <= ring; ++dy) {
            const bool edge = dy == -ring || dy == ring;
            for (int dx = -ring; dx <= ring; dx += edge || ring == 0 ? 1 : 2 * ring)
                if (tryAt(gx + dx, gy + dy))
                    return true;
        }
    }
    return false;
}

// The perspective through the anchors: the three finder centres give an affine mapping (the
// fourth corner of the parallelogram), four or more a least-squares fit.
bool FitAnchors(const std::vector<Anchor>& anchors, Perspective& out)
{
    if (anchors.size() == 3) {
        const PointF src[3] = {anchors[0].module, anchors[1].module, anchors[2].module};
        const PointF dst[3] = {anchors[0].image, anchors[1].image, anchors[2].image};
        return Perspective::FromTriangle(src, dst, out);
    }
    std::vector<PointF> src, dst;
    for (const auto& a : anchors)
        src.push_back(a.module), dst.push_back(a.image);
    return Perspective::Fit(src.data(), dst.data(), int(src.size()), out);
}

// Finds the alignment patterns one by one, nearest to the finders first, each predicted from
// the fit of those found so far, so that perspective and bending are followed step by step.
// Gives the final fit and, from version 7 on, a grid mapping through all alignment centres.
void LocateAlignment(const BinaryImage& img, int version, std::vector<Anchor>& anchors,
                     Perspective& fit, ModuleMapping* grid, WorkBudget& budget)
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
        if (budget.Exhausted())
            break;
        const double column = coords[std::size_t(p.i)] + 0.5, row = coords[std::size_t(p.j)] + 0.5;
        const PointF predicted = fit.Map(column, row);
        const double module = (Distance(fit.Map(column - 0.5, row), fit.Map(column + 0.5, row)) +
                               Distance(fit.Map(column, row - 0.5), fit.Map(column, row + 0.5))) /
                              2;
        if (!(module > 0.5 && module < 500))
            continue;
        // Before any alignment pattern is found the prediction is only affine: look wider.
        const double radius = module * (anchors.size() <= 3 ? 5 : 2.5);
        // Modules of three pixels and more can show dots: candidates must show their rings.
        const PointF axes[2] = {fit.Map(column + 1, row) - fit.Map(column, row),
                                fit.Map(column, row + 1) - fit.Map(column, row)};
        PointF at;
        if (!FindAlignment(img, predicted, module, radius, at, budget,
                           module >= 3 ? axes : nullptr))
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
            points[j * n + i] =
                found[j * n + i] ? located[j * n + i] : fit.Map(bounds[i], bounds[j]);
    ModuleMapping::FromGrid(bounds, points, *grid);
}
