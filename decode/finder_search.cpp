#include "decode/finder_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Most windows fail this: the centre run must be the longest.
inline bool CentreIsLongest(const int runs[5])
{
    const int side = std::max(std::max(runs[0], runs[1]), std::max(runs[3], runs[4]));
    // Both tests as one, without a branch between them: in texture this fails for most runs,
    // and which of the two fails is a guess.
    return (runs[2] >= 2) & (runs[2] * 10 >= side * 9);
}

// Whether the five runs of a candidate pattern (dark, light, dark, light, dark) stand as
// 1:1:3:1:1 modules, each within a tolerance of its share.
bool RatioMatches(const int runs[5])
{
    if (!CentreIsLongest(runs))
        return false;
    int total = 0;
    for (int i = 0; i < 5; ++i) {
        if (runs[i] <= 0)
            return false;
        total += runs[i];
    }
    if (total < 7)
        return false;
    const double m = total / 7.0;
    const double tolerance = m * 0.7;
    return std::fabs(runs[0] - m) < tolerance && std::fabs(runs[1] - m) < tolerance &&
           std::fabs(runs[2] - 3 * m) < 2 * tolerance && std::fabs(runs[3] - m) < tolerance &&
           std::fabs(runs[4] - m) < tolerance;
}

struct LineCheck {
    double centerOffset = 0; // offset of the middle of the centre run from the start point
    int total = 0;           // length of the five runs
};

// From a dark pixel at (x, y), measures the five runs along direction (dx, dy) in both senses
// and checks the 1:1:3:1:1 ratio. maxRun bounds how far each run may reach.
bool CheckLine(const BinaryImage& img, int x, int y, int dx, int dy, int maxRun, LineCheck& out)
{
    if (!img.dark(x, y))
        return false;
    int runs[5] = {0, 0, 0, 0, 0};
    // Forward: rest of centre, light, dark; a run longer than maxRun fails at once.
    int fx = x, fy = y;
    const int forwardCenter = img.Run(fx, fy, dx, dy, true, 3 * maxRun);
    if ((runs[3] = img.Run(fx, fy, dx, dy, false, maxRun)) > maxRun ||
        (runs[4] = img.Run(fx, fy, dx, dy, true, maxRun)) > maxRun)
        return false;
    // Backward: rest of centre, light, dark.
    int bx = x - dx, by = y - dy;
    const int backwardCenter = img.Run(bx, by, -dx, -dy, true, 3 * maxRun);
    if ((runs[1] = img.Run(bx, by, -dx, -dy, false, maxRun)) > maxRun ||
        (runs[0] = img.Run(bx, by, -dx, -dy, true, maxRun)) > maxRun)
        return false;
    runs[2] = forwardCenter + backwardCenter;
    if (!RatioMatches(runs))
        return false;
    out.centerOffset = (forwardCenter - backwardCenter) / 2.0;
    out.total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
    return true;
}

// Confirms a candidate found on a row: vertical and horizontal checks through its centre, then a
// diagonal one against text and noise that happen to match along one axis.
bool Confirm(const BinaryImage& img, double cx, double cy, int rowTotal, FinderPattern& out)
{
    const int maxRun = std::max(3, rowTotal);
    LineCheck v, h, d;
    int x = int(std::floor(cx)), y = int(std::floor(cy));
    if (!CheckLine(img, x, y, 0, 1, maxRun, v))
        return false;
    if (v.total * 3 < rowTotal || v.total > rowTotal * 3)
        return false;
    // Across the centre the vertical run gives, or, when noise breaks that row of a pattern of
    // three pixels a module or more, along the row that found the candidate (small candidates
    // are mostly texture, and would pass by the thousand).
    const int row = y;
    y = int(std::floor(y + v.centerOffset));
    if (!CheckLine(img, x, y, 1, 0, maxRun, h)) {
        if (y == row || rowTotal < 21 || !CheckLine(img, x, row, 1, 0, maxRun, h))
            return false;
        y = row;
    }
    const double centerX = x + h.centerOffset;
    x = int(std::floor(centerX));
    if (!CheckLine(img, x, y, 0, 1, maxRun, v))
        return false;
    const double centerY = y + v.centerOffset;
    // The diagonal check weeds out text and noise, but across modules of one or two pixels
    // the diagonal is too jagged to keep its ratio: there the module check of the reader
    // does the weeding.
    if (h.total + v.total > 14 * 2.5 &&
        !CheckLine(img, x, int(std::floor(centerY)), 1, 1, maxRun, d))
        return false;
    out.center = {centerX, centerY};
    out.moduleSize = (h.total + v.total) / 14.0;
    out.hits = 1;
    return true;
}

// Sharpens a centre found from whole-pixel runs to the centroid of the dark core (three by
// three modules). The window reaches 1.5 modules from the centre along the axes, so whatever the
// turn of the symbol it holds only the core and the light ring around it.
void CentreOnCore(const BinaryImage& img, FinderPattern& f)
{
    const double half = 1.5 * f.moduleSize;
    const int x0 = std::max(0, int(std::floor(f.center.x - half)));
    const int x1 = std::min(img.width() - 1, int(std::floor(f.center.x + half)));
    const int y0 = std::max(0, int(std::floor(f.center.y - half)));
    const int y1 = std::min(img.height() - 1, int(std::floor(f.center.y + half)));
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (img.dark(x, y))
                sx += x + 0.5, sy += y + 0.5, ++n;
    if (n == 0)
        return;
    const PointF c = {sx / n, sy / n};
    // Only a small correction is plausible; a large one means the window caught something else.
    if (Distance(c, f.center) <= f.moduleSize * 0.75)
        f.center = c;
}

void Merge(std::vector<FinderPattern>& found, const FinderPattern& p)
{
    for (auto& f : found) {
        const double reach = std::max(2.0, std::max(f.moduleSize, p.moduleSize) * 1.5);
        if (std::fabs(f.center.x - p.center.x) <= reach &&
            std::fabs(f.center.y - p.center.y) <= reach && p.moduleSize < 2 * f.moduleSize &&
            f.moduleSize < 2 * p.moduleSize) {
            const double w = f.hits;
            f.center = (1.0 / (w + 1)) * (w * f.center + p.center);
            f.moduleSize = (w * f.moduleSize + p.moduleSize) / (w + 1);
            ++f.hits;
            return;
        }
    }
    found.push_back(p);
}

constexpr std::size_t kMaxCandidates = 400; // bounds work on cluttered images
// Keeps the candidates under kMaxCandidates as the scan goes down: once full, those that only
// one row confirmed and that the scan has left behind (no later row can cross their core) are
// dropped, as specks of noise or texture are. False when the list stays full: the scan stops.
// Without this a noisy frame filled the list in its upper part, and a code lower down was never
// looked for.
bool MakeRoom(std::vector<FinderPattern>& found, int y)
{
    if (found.size() < kMaxCandidates)
        return true;
    std::erase_if(found, [y](const FinderPattern& f) {
        return f.hits < 2 && y > f.center.y + 8 * f.moduleSize + 4;
    });
    return found.size() < kMaxCandidates;
}

constexpr int kMaxSingleHits = 48; // patterns confirmed by one row only, kept at most: enough
                                   // for a dozen small codes of one-pixel modules
constexpr int kRowStep = 2;

} // namespace

namespace {

// The patterns found, strongest first, at most maxPatterns, their centres sharpened.
void Finish(const BinaryImage& image, int maxPatterns, std::vector<FinderPattern>& found)
{
    // A real pattern is crossed by several rows; a lone hit is noise unless modules are tiny.
    std::erase_if(found, [](const FinderPattern& f) { return f.hits < 2 && f.moduleSize > 1.5; });
    std::stable_sort(
        found.begin(), found.end(),
        [](const FinderPattern& a, const FinderPattern& b) { return a.hits > b.hits; });
    if (found.size() > std::size_t(maxPatterns))
        found.resize(std::size_t(maxPatterns));
    // Patterns that one row alone confirmed count only with modules of a pixel or so, where a
    // core is crossed by a row or two. Noise and texture make them by the hundred, and every
    // three of them are a triple to group: only the first kMaxSingleHits found are kept.
    int single = 0;
    std::erase_if(found,
                  [&](const FinderPattern& f) { return f.hits < 2 && ++single > kMaxSingleHits; });
    for (auto& f : found)
        CentreOnCore(image, f);
}

// Where each run of equal values in row[0, w) ends (one past its last pixel), left to right;
// returns how many runs there are. Sixteen pixels are compared with their left neighbours at
// once and only the changes are visited: a row of plain background costs next to nothing.
int RunEnds(const std::uint8_t* row, int w, int* ends)
{
    int count = 0;
    int x = 1;
#if defined(__SSE2__)
    for (; x + 16 <= w; x += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
        unsigned changes = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(here, left))) & 0xFFFFu;
        for (; changes != 0; changes &= changes - 1)
            ends[count++] = x + std::countr_zero(changes);
    }
#endif
    for (; x < w; ++x) {
        ends[count] = x;
        count += row[x] != row[x - 1];
    }
    ends[count++] = w;
    return count;
}

constexpr int kLengthPadding = 8; // zero lengths after a row's last run, read by LongestCentres

// The runs of row[0, w): where each ends (as RunEnds) and how long it is, with kLengthPadding
// zeros after the last length. Returns how many runs there are.
int RunLengths(const std::uint8_t* row, int w, int* ends, int* lengths)
{
    const int count = RunEnds(row, w, ends);
    lengths[0] = ends[0];
    for (int r = 1; r < count; ++r)
        lengths[r] = ends[r] - ends[r - 1];
    std::fill_n(lengths + count, kLengthPadding, 0);
    return count;
}

// The runs k of a row, from the third to the third last, whose window of five runs k - 2 ..
// k + 2 passes CentreIsLongest, in order; returns how many. In texture most windows fail: four
// are tested at once, and only those that pass are visited, so that the scan does not branch
// on each run.
int LongestCentres(const int* lengths, int count, int* centres)
{
    int n = 0;
    int k = 2;
#if defined(__SSE2__)
    // max(a, b) for 32-bit lanes with SSE2 alone.
    const auto max = [](__m128i a, __m128i b) {
        const __m128i greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
    };
    const auto load = [](const int* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // Lanes past the last window read the zero padding, and are masked off below.
    for (; k + 2 < count; k += 4) {
        const __m128i centre = load(lengths + k);
        const __m128i side = max(max(load(lengths + k - 2), load(lengths + k - 1)),
                                 max(load(lengths + k + 1), load(lengths + k + 2)));
        // centre >= 2 and centre * 10 >= side * 9
        const __m128i tenfold = _mm_add_epi32(_mm_slli_epi32(centre, 3), _mm_slli_epi32(centre, 1));
        const __m128i ninefold = _mm_add_epi32(_mm_slli_epi32(side, 3), side);
        const __m128i pass = _mm_andnot_si128(_mm_cmpgt_epi32(ninefold, tenfold),
                                              _mm_cmpgt_epi32(centre, _mm_set1_epi32(1)));
        unsigned lanes = unsigned(_mm_movemask_ps(_mm_castsi128_ps(pass)));
        if (count - 2 - k < 4)
            lanes &= (1u << (count - 2 - k)) - 1;
        for (; lanes != 0; lanes &= lanes - 1)
            centres[n++] = k + std::countr_zero(lanes);
    }
#endif
    for (; k + 2 < count; ++k)
        if (CentreIsLongest(lengths + k - 2))
            centres[n++] = k;
    return n;
}

} // namespace

std::vector<FinderPattern> FindFinderPatterns(const BinaryImage& image, int maxPatterns,
                                              std::vector<FinderPattern>* lightOnDark)
{
    std::vector<FinderPattern> found;
    if (lightOnDark)
        lightOnDark->clear();
    if (image.empty())
        return found;
    // The runs of a row are the same in the image and in its inverted copy, with the colours
    // swapped: one scan finds the patterns of both.
    const BinaryImage inverted = lightOnDark ? image.Inverted() : BinaryImage();
    std::vector<FinderPattern>* lists[2] = {&found, lightOnDark};
    const BinaryImage* images[2] = {&image, &inverted};
    bool full[2] = {false, lightOnDark == nullptr};
    const int w = image.width();
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(w));
    std::vector<int> ends(static_cast<std::size_t>(w) + 1);
    std::vector<int> lengths(static_cast<std::size_t>(w) + kLengthPadding);
    std::vector<int> centres(static_cast<std::size_t>(w));
    const std::uint8_t* row = bits.data();
    // Every other row: the centre of a pattern is three modules high, so even one-pixel
    // modules are crossed at least once.
    for (int y = 0; y < image.height() && !(full[0] && full[1]); y += kRowStep) {
        image.Row(y, bits.data());
        const int count = RunLengths(row, w, ends.data(), lengths.data());
        const int windows = LongestCentres(lengths.data(), count, centres.data());
        for (int i = 0; i < windows; ++i) {
            const int* runs = lengths.data() + centres[std::size_t(i)] - 2;
            // The window's last run starts where the one before it ends; a dark centre run
            // (and so a dark last run) makes a pattern of the image, a light one of its inverse.
            const int start = ends[std::size_t(centres[std::size_t(i)] + 1)];
            const int which = row[start] ? 0 : 1;
            if (full[which] || !RatioMatches(runs))
                continue;
            const int total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
            const double cx = start - runs[3] - runs[2] / 2.0;
            FinderPattern p;
            if (Confirm(*images[which], cx, y + 0.5, total, p)) {
                Merge(*lists[which], p);
                full[which] = !MakeRoom(*lists[which], y);
            }
        }
    }
    Finish(image, maxPatterns, found);
    if (lightOnDark)
        Finish(inverted, maxPatterns, *lightOnDark);
    return found;
}

bool FinderRunsMatch(const int runs[5])
{
    return RatioMatches(runs);
}

bool IsSolidFinder(const BinaryImage& image, const FinderPattern& pattern)
{
    const double m = std::max(1.0, pattern.moduleSize);
    const int maxRun = std::max(3, int(std::lround(m * 3)));
    LineCheck unused;
    for (const double offset : {-m, m}) {
        const int x = int(std::floor(pattern.center.x)), y = int(std::floor(pattern.center.y));
        const int xo = int(std::floor(pattern.center.x + offset));
        const int yo = int(std::floor(pattern.center.y + offset));
        if (!CheckLine(image, x, yo, 1, 0, maxRun, unused) ||
            !CheckLine(image, xo, y, 0, 1, maxRun, unused))
            return false;
    }
    return true;
}

bool RefineFinderCenter(const BinaryImage& image, PointF guess, double moduleSize,
                        FinderPattern& out)
{
    if (!(guess.x >= 0 && guess.y >= 0 && guess.x < image.width() && guess.y < image.height()) ||
        !(moduleSize > 0 && moduleSize < 1000))
        return false;
    const int total = std::max(7, int(std::lround(moduleSize * 7)));
    const double step = std::max(1.0, moduleSize / 2);
    // Start at the guess, then spiral outwards over a few positions.
    static const int offsets[][2] = {{0, 0},  {1, 0},   {-1, 0}, {0, 1},  {0, -1}, {1, 1}, {-1, 1},
                                     {1, -1}, {-1, -1}, {2, 0},  {-2, 0}, {0, 2},  {0, -2}};
    for (const auto& o : offsets) {
        const double x = guess.x + o[0] * step, y = guess.y + o[1] * step;
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
            continue;
        if (Confirm(image, x, y, total, out)) {
            CentreOnCore(image, out);
            return true;
        }
    }
    return false;
}
