#include "decode/finder_outline.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "decode/module_sampler.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Walks from the centre of a finder pattern along `direction` and gives where the dark ring
// ends: the third change of colour after the dark core, the light ring and the dark ring,
// looked for up to `reach` pixels out. The changes must fall near 1.5 : 2.5 : 3.5, as they do
// along any ray from the centre of the pattern in any view of it; a ray that meets noise or a
// neighbouring module instead gives nothing.
bool OuterEdge(const BinaryImage& img, PointF centre, PointF direction, double module, double reach,
               PointF& out)
{
    // Half-pixel steps find each change to half a pixel. Across large modules the walk takes
    // strides of up to a quarter module, and a change met in a stride is narrowed down to the
    // half-pixel step it falls in.
    constexpr double kStep = 0.5;
    const int stride = std::clamp(int(module / 4 / kStep), 1, 8);
    const PointF unit = kStep * direction;
    const int steps = int(reach / kStep);
    double changes[3];
    int found = 0;
    bool colour = true;
    for (int s = stride; s - stride < steps && found < 3; s += stride) {
        const int at = std::min(s, steps);
        if (DarkAt(img, centre + double(at) * unit) == colour)
            continue;
        // The colour changed between the last step seen (lo) and this one (hi).
        int lo = s - stride, hi = at;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (DarkAt(img, centre + double(mid) * unit) == colour ? lo : hi) = mid;
        }
        changes[found++] = (hi - 0.5) * kStep;
        colour = !colour;
        s = hi;
    }
    if (found < 3)
        return false;
    const double first = changes[0] / changes[2], second = changes[1] / changes[2];
    if (first < 0.25 || first > 0.6 || second < 0.5 || second > 0.86)
        return false;
    out = centre + changes[2] * direction;
    return true;
}

struct Line {
    PointF point, direction; // through point, unit direction
};

// The straight line through the points, least squares across the line.
Line FitLine(const std::vector<PointF>& points)
{
    PointF mean;
    for (const PointF p : points)
        mean = mean + p;
    mean = (1.0 / double(points.size())) * mean;
    double sxx = 0, sxy = 0, syy = 0;
    for (const PointF p : points) {
        const PointF d = p - mean;
        sxx += d.x * d.x, sxy += d.x * d.y, syy += d.y * d.y;
    }
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    return {mean, {std::cos(angle), std::sin(angle)}};
}

bool Intersect(const Line& a, const Line& b, PointF& out)
{
    const double det = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::fabs(det) < 0.2) // sides of a square meet steeply in any sane view
        return false;
    const PointF d = b.point - a.point;
    const double t = (d.x * b.direction.y - d.y * b.direction.x) / det;
    out = a.point + t * a.direction;
    return true;
}

double Cross(PointF a, PointF b)
{
    return a.x * b.y - a.y * b.x;
}

} // namespace

bool FinderOutline(const BinaryImage& img, PointF centre, double module, PointF found[4])
{
    if (!(module > 0.6 && module < 1e3) || !DarkAt(img, centre))
        return false;
    // The rough axes can be far off the pattern's own (a finder seen at a slant is a
    // parallelogram or a kite), so the edge is traced by rays all around the centre.
    constexpr int kRays = 48;
    const double reach = 12 * module;
    std::vector<PointF> edge;
    edge.reserve(kRays);
    // At least half the rays must meet the edge: once too many have missed, the rest need not
    // be walked.
    constexpr int kMaxMissed = kRays - kRays / 2;
    for (int r = 0, missed = 0; r < kRays; ++r) {
        const double angle = 2 * kPi * r / kRays;
        PointF p;
        if (OuterEdge(img, centre, {std::cos(angle), std::sin(angle)}, module, reach, p))
            edge.push_back(p);
        else if (++missed > kMaxMissed)
            return false;
    }
    // A round pattern (a ring round a disc) has no corners to give: its edge lies at one
    // distance from the centre all round, where a square's reaches 1.41 times as far at the
    // corners as at the sides, and a foreshortened one's farther still.
    double nearest = 1e300, farthestOut = 0;
    for (const PointF p : edge) {
        nearest = std::min(nearest, Distance(p, centre));
        farthestOut = std::max(farthestOut, Distance(p, centre));
    }
    if (farthestOut < 1.18 * nearest)
        return false;
    // First corners: the edge point farthest from the centre, the one farthest from that, and
    // the farthest on either side of the diagonal between them.
    auto farthest = [&](auto score) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < edge.size(); ++i)
            if (score(edge[i]) > score(edge[best]))
                best = i;
        return edge[best];
    };
    PointF quad[4];
    quad[0] = farthest([&](PointF p) { return Distance(p, centre); });
    quad[2] = farthest([&](PointF p) { return Distance(p, quad[0]); });
    const PointF diagonal = quad[2] - quad[0];
    quad[1] = farthest([&](PointF p) { return Cross(diagonal, p - quad[0]); });
    quad[3] = farthest([&](PointF p) { return -Cross(diagonal, p - quad[0]); });
    if (!(Cross(diagonal, quad[1] - quad[0]) > 0 && Cross(diagonal, quad[3] - quad[0]) < 0))
        return false;
    // Each side again through the edge points along its middle, away from the corners that
    // the rays only come near.
    Line sides[4];
    for (int k = 0; k < 4; ++k) {
        const PointF a = quad[k], b = quad[(k + 1) % 4];
        const PointF along = b - a;
        const double length = std::hypot(along.x, along.y);
        if (!(length > 2 * module))
            return false;
        std::vector<PointF> near;
        for (const PointF p : edge) {
            const double t = ((p.x - a.x) * along.x + (p.y - a.y) * along.y) / (length * length);
            const double off = std::fabs(Cross(along, p - a)) / length;
            if (t > 0.15 && t < 0.85 && off < std::max(1.0, 0.5 * module))
                near.push_back(p);
        }
        sides[k] = near.size() >= 3 ? FitLine(near) : Line{a, (1 / length) * along};
    }
    for (int k = 0; k < 4; ++k)
        if (!Intersect(sides[(k + 3) % 4], sides[k], found[k]) ||
            Distance(found[k], quad[k]) > 2 * module)
            return false;
    return true;
}

void LabelOutline(const PointF found[4], PointF centre, PointF ex, PointF ey, PointF corners[4])
{
    // The outline's own side directions stand in for the rough axes, each taken for the axis
    // it runs nearer to and turned the same way: under strong perspective the rough axes can
    // be tens of degrees off the pattern's sides, and a corner named from them alone goes astray.
    PointF d1 = (found[1] - found[0]) + (found[2] - found[3]);
    PointF d2 = (found[2] - found[1]) + (found[3] - found[0]);
    auto cosine = [](PointF a, PointF b) {
        const double n = std::hypot(a.x, a.y) * std::hypot(b.x, b.y);
        return n > 0 ? (a.x * b.x + a.y * b.y) / n : 0.0;
    };
    if (std::fabs(cosine(d1, ex)) + std::fabs(cosine(d2, ey)) <
        std::fabs(cosine(d2, ex)) + std::fabs(cosine(d1, ey)))
        std::swap(d1, d2);
    const PointF axisX = cosine(d1, ex) < 0 ? -0.25 * d1 : 0.25 * d1; // half a side each
    const PointF axisY = cosine(d2, ey) < 0 ? -0.25 * d2 : 0.25 * d2;
    // Which found corner is which: the cyclic order, either way round, nearest to those axes.
    PointF rough[4];
    for (int k = 0; k < 4; ++k) {
        const double sx = (k == 1 || k == 2) ? 1 : -1, sy = k >= 2 ? 1 : -1;
        rough[k] = centre + sx * axisX + sy * axisY;
    }
    double best = 1e300;
    for (int shift = 0; shift < 4; ++shift)
        for (const int sense : {1, 3}) {
            double cost = 0;
            for (int k = 0; k < 4; ++k) {
                const PointF d = found[(shift + sense * k) % 4] - rough[k];
                cost += d.x * d.x + d.y * d.y;
            }
            if (cost < best) {
                best = cost;
                for (int k = 0; k < 4; ++k)
                    corners[k] = found[(shift + sense * k) % 4];
            }
        }
}

double CornerMisfit(const PointF outline[4], PointF corner, PointF first, PointF second)
{
    // The two directions of the outline's sides, each from both of its parallel sides.
    const PointF d1 = (outline[1] - outline[0]) + (outline[2] - outline[3]);
    const PointF d2 = (outline[2] - outline[1]) + (outline[3] - outline[0]);
    auto sine = [](PointF a, PointF b) {
        const double n = std::hypot(a.x, a.y) * std::hypot(b.x, b.y);
        return n > 0 ? std::fabs(Cross(a, b)) / n : 1.0;
    };
    const PointF a = first - corner, b = second - corner;
    return std::min(sine(a, d1) + sine(b, d2), sine(a, d2) + sine(b, d1));
}
