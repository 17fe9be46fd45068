// Grouping of finder patterns into the triples that may be one symbol's three corners
// (declared in finder_search.h).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "decode/finder_search.h"

namespace {

// Only the best triples are ever tried: the reader stops after 32 failed ones and eight more for
// each symbol read (under 300 for a full frame), and passes over those that touch a symbol read.
// A short list also brings its cut-off down early, which turns most triples of a crowd of small
// codes away before they are scored.
constexpr std::size_t kKept = 1024;

// Scores are sums of a few terms of at most a few units each, rounded at every step: a bound
// that rules a triple out must clear the cut by more than that rounding.
constexpr double kRounding = 1e-9;
constexpr double kSure = 1 + 1e-12; // the same for products standing in for ratios

// A triple's score grows by this for each module of its legs' length: enough to put the
// smaller of two otherwise equal triples first, too little to outweigh a worse shape.
constexpr double kSizeWeight = 1e-4;

// Up to this many patterns, every triple is looked at.
constexpr std::size_t kFewPatterns = 32;

// A triple as the indices of its corner, top right and bottom left patterns: small, for the many
// that are scored and sorted; only those kept become FinderTriples.
struct ScoredTriple {
    double score = 0;        // lower is better
    double module = 0;       // mean module size of the three
    std::uint64_t order = 0; // where a loop over indices i < j < k meets it: equal scores go to
                             // the earlier, so that the list does not depend on how it was found
    std::uint16_t corner = 0, right = 0, below = 0;
};

bool Better(const ScoredTriple& a, const ScoredTriple& b)
{
    return a.score < b.score || (a.score == b.score && a.order < b.order);
}

// How far a triangle of finder centres, given by its sides, is from the square's corner: a
// square seen straight or turned has legs of one length at a right angle.
struct TriangleShape {
    TriangleShape(double side1, double side2, double side3)
    {
        // The right angle is opposite the longest side; the other two are the legs.
        const double shortest = std::min({side1, side2, side3});
        const double longest = std::max({side1, side2, side3});
        const double middle =
            std::max(std::min(side1, side2), std::min(std::max(side1, side2), side3));
        legRatio = middle / shortest;
        const double legsSquared = shortest * shortest + middle * middle;
        pythagoras = std::fabs(longest * longest - legsSquared) / legsSquared;
    }

    // Seen steeply (60 to 70 degrees off the axis) one leg shrinks to half the other or the
    // angle closes to 40 degrees. Such shapes are taken only from patterns that several scan
    // lines confirmed (`confirmed`), and are tried late.
    bool Fits(bool confirmed) const
    {
        const bool steep = legRatio > 1.6 || pythagoras > 0.4;
        return !(legRatio > 2.5 || pythagoras > 0.85 || (steep && !confirmed));
    }

    // The shape's part of a triple's score.
    double Misfit() const { return (legRatio - 1) + pythagoras; }

    double legRatio = 0;   // longer leg over the shorter
    double pythagoras = 0; // how far the squared legs miss the squared longest side, relative
};

// The patterns with what scoring any three of them looks at, measured once: the distance of every
// pair, each pattern's weakness.
class TripleScorer {
public:
    explicit TripleScorer(const std::vector<FinderPattern>& patterns)
        : patterns_(patterns), n_(std::min<std::size_t>(patterns.size(), 0xFFFF)), apart_(n_ * n_),
          weak_(n_)
    {
        for (std::size_t i = 0; i < n_; ++i) {
            // Patterns confirmed by few scan lines are mostly clutter.
            weak_[i] = 1.0 / std::max(patterns[i].hits, 1);
            for (std::size_t j = i + 1; j < n_; ++j)
                apart_[i * n_ + j] = apart_[j * n_ + i] =
                    Distance(patterns[i].center, patterns[j].center);
        }
    }

    std::size_t size() const { return n_; }
    const std::vector<FinderPattern>& patterns() const { return patterns_; }
    const FinderPattern& pattern(std::size_t i) const { return patterns_[i]; }
    double module(std::size_t i) const { return patterns_[i].moduleSize; }
    double weakness(std::size_t i) const { return weak_[i]; }
    const double* apartFrom(std::size_t i) const { return &apart_[i * n_]; }

    // False when patterns i and j cannot be two corners of one symbol, whatever the third: the
    // legs' mean module is at most twice either's, a side at most twice the legs' mean.
    bool PairFits(std::size_t i, std::size_t j) const
    {
        const double mi = module(i), mj = module(j);
        return !(std::max(mi, mj) > 2 * std::min(mi, mj) ||
                 apart_[i * n_ + j] > 190 * 4 * std::max(mi, mj));
    }

    // Patterns i < j < k as the corners of one symbol: false when their sizes or shape rule
    // that out, otherwise out gets the corner (the right angle), the corner clockwise of it and
    // the score.
    bool Score(std::size_t i, std::size_t j, std::size_t k, ScoredTriple& out) const
    {
        const FinderPattern* p[3] = {&patterns_[i], &patterns_[j], &patterns_[k]};
        double lo = p[0]->moduleSize, hi = lo;
        for (auto* q : p)
            lo = std::min(lo, q->moduleSize), hi = std::max(hi, q->moduleSize);
        if (hi > lo * 2 || !PairFits(i, j))
            return false;
        // The right-angle corner is opposite the longest side.
        const double d01 = apart_[i * n_ + j];
        const double d02 = apart_[i * n_ + k];
        const double d12 = apart_[j * n_ + k];
        const FinderPattern *a, *b, *c; // a = corner
        double leg1, leg2;
        if (d12 >= d01 && d12 >= d02)
            a = p[0], b = p[1], c = p[2], leg1 = d01, leg2 = d02;
        else if (d02 >= d01 && d02 >= d12)
            a = p[1], b = p[0], c = p[2], leg1 = d01, leg2 = d12;
        else
            a = p[2], b = p[0], c = p[1], leg1 = d02, leg2 = d12;
        const double module = (a->moduleSize + b->moduleSize + c->moduleSize) / 3;
        const double legs = (leg1 + leg2) / 2;
        // Centres of a symbol's finders lie 14 to 170 modules apart. Module sizes are measured
        // along the image's rows, which cross a turned symbol's finder obliquely (up to 1.41 x
        // too long at 45 degrees); the leg's direction gives the turn, and perspective can
        // shorten a leg by a few modules more.
        const PointF leg = b->center - a->center;
        const double along = std::max(std::fabs(leg.x), std::fabs(leg.y)) / std::max(leg1, 1e-9);
        if (legs < module * along * 10 || legs > module * 190)
            return false;
        const TriangleShape shape(d01, d02, d12);
        if (!shape.Fits(std::min({a->hits, b->hits, c->hits}) >= 3))
            return false;
        const PointF u = b->center - a->center, v = c->center - a->center;
        const double cross = u.x * v.y - u.y * v.x;
        if (cross < 0)
            std::swap(b, c);
        // Triples of well confirmed patterns go first, even when perspective makes their shape
        // worse.
        const auto index = [&](const FinderPattern* f) {
            return std::size_t(f - patterns_.data());
        };
        const double weakness = weak_[index(a)] + weak_[index(b)] + weak_[index(c)];
        // Among triples alike in all else the smaller symbol goes first: in a sheet of equal
        // codes the corners of codes far apart make as square a triangle as one code's own,
        // and a failed read of that large phantom costs as much as reading many small codes.
        out.score = shape.Misfit() + (hi / lo - 1) + weakness + kSizeWeight * legs / module;
        out.module = module;
        out.order = (std::uint64_t(i) * n_ + j) * n_ + k;
        out.corner = std::uint16_t(index(a));
        out.right = std::uint16_t(index(b));
        out.below = std::uint16_t(index(c));
        return true;
    }

private:
    const std::vector<FinderPattern>& patterns_;
    std::size_t n_;
    std::vector<double> apart_; // n x n
    std::vector<double> weak_;
};

// The best kKept of the triples offered. Offers are gathered and cut back to the best kKept
// whenever a quarter more are held; from the first cut on, the score of the worst kept tells
// most candidates to stay away before they are fully scored.
class BestTriples {
public:
    BestTriples() { held_.reserve(kKept + kKept / 4); }

    // A triple scoring above this cannot get in.
    double cut() const { return cut_.score; }

    void Offer(const ScoredTriple& t)
    {
        if (!Better(t, cut_))
            return;
        held_.push_back(t);
        if (held_.size() == kKept + kKept / 4) {
            KeepBest();
            cut_ = held_.back();
        }
    }

    // The triples kept, best first.
    std::vector<ScoredTriple> Take()
    {
        KeepBest();
        std::sort(held_.begin(), held_.end(), Better);
        return std::move(held_);
    }

private:
    void KeepBest()
    {
        if (held_.size() <= kKept)
            return;
        std::nth_element(held_.begin(), held_.begin() + (kKept - 1), held_.end(), Better);
        held_.resize(kKept); // the worst of the kept is the last
    }

    std::vector<ScoredTriple> held_;
    ScoredTriple cut_{std::numeric_limits<double>::infinity(), 0,
                      std::numeric_limits<std::uint64_t>::max()};
};

// Every triple the scorer accepts, offered in the order i < j < k, the hopeless ones turned
// away before they are fully scored.
void OfferAllTriples(const TripleScorer& scorer, BestTriples& best)
{
    const std::size_t n = scorer.size();
    // For each pattern, as bits, the others it can share a symbol with: sizes within twice of
    // each other, and no farther apart than a symbol's longest side can be with any third
    // pattern that fits both (its module at most twice the smaller one's).
    const std::size_t words = (n + 63) / 64;
    std::vector<std::uint64_t> partners(n * words, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = i + 1; k < n; ++k) {
            const double mi = scorer.module(i), mk = scorer.module(k);
            const double lo = std::min(mi, mk), hi = std::max(mi, mk);
            if (hi > 2 * lo || scorer.apartFrom(i)[k] * 3 > 380 * (mi + mk + 2 * lo) * kSure)
                continue;
            partners[i * words + k / 64] |= std::uint64_t(1) << (k % 64);
            partners[k * words + i / 64] |= std::uint64_t(1) << (i % 64);
        }
    // The bits of `row` above position `after`, word by word.
    const auto forEachAbove = [&](const std::uint64_t* row, const std::uint64_t* other,
                                  std::size_t after, auto&& visit) {
        for (std::size_t w = (after + 1) / 64; w < words; ++w) {
            std::uint64_t bits = row[w] & (other ? other[w] : ~std::uint64_t(0));
            if (w == (after + 1) / 64)
                bits &= ~std::uint64_t(0) << ((after + 1) % 64);
            for (; bits; bits &= bits - 1)
                visit(w * 64 + std::size_t(std::countr_zero(bits)));
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double* fromI = scorer.apartFrom(i);
        const std::uint64_t* partnersOfI = &partners[i * words];
        forEachAbove(partnersOfI, nullptr, i, [&](std::size_t j) {
            if (!scorer.PairFits(i, j))
                return;
            const double* fromJ = scorer.apartFrom(j);
            const double lo2 = std::min(scorer.module(i), scorer.module(j));
            const double hi2 = std::max(scorer.module(i), scorer.module(j));
            const double pairModules = scorer.module(i) + scorer.module(j);
            const double pairWeakness = scorer.weakness(i) + scorer.weakness(j);
            const bool pairConfirmed =
                std::min(scorer.pattern(i).hits, scorer.pattern(j).hits) >= 3;
            const double dij = fromI[j];
            if (best.cut() - pairWeakness + kRounding < 0)
                return;
            forEachAbove(partnersOfI, &partners[j * words], j, [&](std::size_t k) {
                const double m = scorer.module(k);
                if (std::max(hi2, m) > std::min(lo2, m) * 2)
                    return;
                // A triple's score is its shape's misfit, how much its module sizes differ and
                // its weakness. Most triples are turned away here on the shape's checks, the
                // legs' length and the cut, with products instead of ratios; the margin keeps
                // rounding from turning away one that Score() would take.
                const double room = best.cut() - pairWeakness - scorer.weakness(k) + kRounding;
                const double dik = fromI[k], djk = fromJ[k];
                const double low = std::min(dij, dik), high = std::max(dij, dik);
                const double shortest = std::min(low, djk);
                const double middle = std::max(low, std::min(high, djk));
                const double longest = std::max(high, djk);
                const double legsSquared = shortest * shortest + middle * middle;
                const double misfit = std::fabs(longest * longest - legsSquared);
                const double s = shortest * kSure, l = legsSquared * kSure;
                const bool confirmed = pairConfirmed && scorer.pattern(k).hits >= 3;
                if (room < 0 || middle > s * 2.5 || misfit > l * 0.85 ||
                    (!confirmed && (middle > s * 1.6 || misfit > l * 0.4)) ||
                    (shortest + middle) * 3 > 380 * (pairModules + m) * kSure ||
                    (middle - shortest) * legsSquared + misfit * shortest > room * s * l)
                    return;
                ScoredTriple t;
                if (scorer.Score(i, j, k, t))
                    best.Offer(t);
            });
        });
    }
}

// The patterns in the cells of a grid over the area they cover, about one a cell, for finding
// those near a point without looking at all of them.
class PatternGrid {
public:
    explicit PatternGrid(const TripleScorer& scorer)
    {
        const std::size_t n = scorer.size();
        double x1 = 0, y1 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const PointF c = scorer.pattern(i).center;
            x0_ = i ? std::min(x0_, c.x) : c.x, x1 = i ? std::max(x1, c.x) : c.x;
            y0_ = i ? std::min(y0_, c.y) : c.y, y1 = i ? std::max(y1, c.y) : c.y;
        }
        cell_ = std::max(
            1.0, std::sqrt((x1 - x0_ + 1) * (y1 - y0_ + 1) / double(std::max<std::size_t>(n, 1))));
        cols_ = int((x1 - x0_) / cell_) + 1;
        rows_ = int((y1 - y0_) / cell_) + 1;
        const std::size_t cells = std::size_t(cols_) * std::size_t(rows_);
        start_.assign(cells + 1, 0);
        std::vector<std::uint32_t> cellOf(n);
        for (std::size_t i = 0; i < n; ++i) {
            const PointF c = scorer.pattern(i).center;
            cellOf[i] = std::uint32_t(Row(c.y) * cols_ + Column(c.x));
            ++start_[cellOf[i] + 1];
        }
        for (std::size_t c = 0; c < cells; ++c)
            start_[c + 1] += start_[c];
        members_.resize(n);
        std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            members_[next[cellOf[i]]++] = std::uint16_t(i);
    }

    // Calls visit(k) for each pattern k in the cells that the square of half side `reach`
    // around p touches.
    template <typename Visit> void ForEachNear(PointF p, double reach, Visit&& visit) const
    {
        int c0, c1, r0, r1;
        if (!Box(p, reach, c0, c1, r0, r1))
            return;
        for (int r = r0; r <= r1; ++r) {
            const std::size_t first = std::size_t(r * cols_);
            for (std::uint32_t m = start_[first + std::size_t(c0)];
                 m < start_[first + std::size_t(c1) + 1]; ++m)
                visit(std::size_t(members_[m]));
        }
    }

private:
    int Column(double x) const { return std::clamp(int((x - x0_) / cell_), 0, cols_ - 1); }
    int Row(double y) const { return std::clamp(int((y - y0_) / cell_), 0, rows_ - 1); }

    bool Box(PointF p, double reach, int& c0, int& c1, int& r0, int& r1) const
    {
        const double left = (p.x - reach - x0_) / cell_, right = (p.x + reach - x0_) / cell_;
        const double top = (p.y - reach - y0_) / cell_, bottom = (p.y + reach - y0_) / cell_;
        if (!(right >= 0 && bottom >= 0 && left < cols_ && top < rows_))
            return false;
        c0 = std::max(0, int(left)), c1 = std::min(cols_ - 1, int(right));
        r0 = std::max(0, int(top)), r1 = std::min(rows_ - 1, int(bottom));
        return true;
    }

    double x0_ = 0, y0_ = 0, cell_ = 1;
    int cols_ = 1, rows_ = 1;
    std::vector<std::uint32_t> start_;   // where each cell's patterns begin in members_
    std::vector<std::uint16_t> members_; // pattern indices, cell by cell
};

// Triples are looked up from their corner a and the corner b clockwise of it: the third corner c
// then lies near where b lands when the leg a-b is turned a quarter towards it. A triple's shape
// term (leg ratio less one, plus the Pythagoras misfit) under `slack` keeps c within a circle
// around that point; this gives its radius squared in units of the leg's length squared.
double ShapeReachSquared(double slack)
{
    const double s = std::min(slack, 1.5); // the leg ratio never exceeds 2.5
    // The leg ratio r is under 1 + s; the cosine of the corner's angle under s (1 + r^2) / 2r,
    // which grows with r.
    const double cosine = s * (1 + (1 + s) * (1 + s)) / (2 * (1 + s));
    const double sine = cosine < 1 ? std::sqrt(1 - cosine * cosine) : 0;
    // The point of the allowed region farthest from the ideal one: at the longest leg.
    return (1 + s) * (1 + s) + 1 - 2 * (1 + s) * sine;
}

// Looks up triples by their corner and clockwise corner as above, ring by ring around the ideal
// third corner: the close ones first, which in a crowd of good triples fill the list and bring
// its cut down, so that the wider rings look at little more than the cut still lets in. Returns
// false, the list left half made, where that grows into more work than the plain loop: there the
// patterns are many and few triples are clearly better than the rest.
bool OfferTriplesNearIdeal(const TripleScorer& scorer, BestTriples& best)
{
    const std::size_t n = scorer.size();
    // The rings pay where many symbols crowd the picture, their patterns well confirmed; among
    // specks of texture, which one scan line confirms, and among a few patterns, the plain loop
    // costs less.
    const auto confirmed =
        std::count_if(scorer.patterns().begin(), scorer.patterns().begin() + std::ptrdiff_t(n),
                      [](const FinderPattern& f) { return f.hits >= 3; });
    if (n < kFewPatterns || std::size_t(confirmed) * 2 < n)
        return false;
    const PatternGrid grid(scorer);
    double leastWeakness = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i)
        leastWeakness = std::min(leastWeakness, scorer.weakness(i));
    // A corner and the corner clockwise of it, with what every triple they make has in common.
    struct Pair {
        std::uint16_t a, b;
        double least;      // the least score a triple of theirs can have, its shape aside
        double legSquared; // from a to b
        PointF ideal;      // where the third corner of a square lies
    };
    std::vector<Pair> pairs;
    pairs.reserve(n * (n - 1));
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) {
            if (a == b || !scorer.PairFits(a, b))
                continue;
            const double ma = scorer.module(a), mb = scorer.module(b);
            const double leg = scorer.apartFrom(a)[b];
            const PointF pa = scorer.pattern(a).center, u = scorer.pattern(b).center - pa;
            pairs.push_back({std::uint16_t(a), std::uint16_t(b),
                             scorer.weakness(a) + scorer.weakness(b) + leastWeakness +
                                 (std::max(ma, mb) / std::min(ma, mb) - 1),
                             leg * leg, PointF{pa.x - u.y, pa.y + u.x}});
        }
    // Squared radii of the rings, in units of the leg squared.
    constexpr double kRings[] = {0.04, 0.16, 0.36, std::numeric_limits<double>::infinity()};
    const double budget = double(n) * double(n) * double(n) / 12;
    double visits = 0;
    double inner = -1;
    for (const double ring : kRings) {
        for (const Pair& pair : pairs) {
            const double slack = best.cut() - pair.least + kRounding;
            if (!(slack > 0))
                continue;
            // The margin covers rounding at the region's edge.
            const double lower = inner * pair.legSquared;
            const double upper = std::min(ring, ShapeReachSquared(slack) * 1.001) * pair.legSquared;
            if (!(upper > lower))
                continue;
            grid.ForEachNear(pair.ideal, std::sqrt(upper), [&](std::size_t c) {
                ++visits;
                const PointF d = scorer.pattern(c).center - pair.ideal;
                const double apart = d.x * d.x + d.y * d.y;
                if (!(apart > lower && apart <= upper) || c == pair.a || c == pair.b)
                    return;
                std::size_t i = pair.a, j = pair.b, k = c;
                if (i > j)
                    std::swap(i, j);
                if (j > k)
                    std::swap(j, k);
                if (i > j)
                    std::swap(i, j);
                ScoredTriple t;
                if (scorer.Score(i, j, k, t) && t.corner == pair.a && t.right == pair.b)
                    best.Offer(t);
            });
            if (visits > budget)
                return false;
        }
        // Only a crowd of good triples fills the list from the closest ring alone.
        if (!std::isfinite(best.cut()))
            return false;
        inner = ring;
    }
    return true;
}

} // namespace

std::vector<FinderTriple> GroupFinderTriples(const std::vector<FinderPattern>& patterns)
{
    const TripleScorer scorer(patterns);
    BestTriples best;
    if (!OfferTriplesNearIdeal(scorer, best)) {
        best = BestTriples();
        OfferAllTriples(scorer, best);
    }
    const std::vector<ScoredTriple> kept = best.Take();
    std::vector<FinderTriple> out;
    out.reserve(kept.size());
    for (const auto& s : kept) {
        const FinderPattern &a = patterns[s.corner], &b = patterns[s.right], &c = patterns[s.below];
        FinderTriple t;
        t.topLeft = a.center, t.topRight = b.center, t.bottomLeft = c.center;
        t.moduleSize = s.module;
        t.cornerModules[0] = a.moduleSize;
        t.cornerModules[1] = b.moduleSize;
        t.cornerModules[2] = c.moduleSize;
        out.push_back(t);
    }
    return out;
}

std::vector<FinderTriple> GuessTriplesFromPairs(const std::vector<FinderPattern>& patterns)
{
    struct Scored {
        const FinderPattern *p, *q;
        double score;
    };
    std::vector<Scored> pairs;
    const std::size_t n = patterns.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const FinderPattern &p = patterns[i], &q = patterns[j];
            const double lo = std::min(p.moduleSize, q.moduleSize),
                         hi = std::max(p.moduleSize, q.moduleSize);
            if (!(lo > 0) || hi > lo * 1.6)
                continue;
            // On one edge 14 to 170 modules apart, across the diagonal up to 240.
            const double apart = Distance(p.center, q.center) / ((lo + hi) / 2);
            if (apart < 12 || apart > 240)
                continue;
            pairs.push_back({&p, &q, hi / lo});
        }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Scored& a, const Scored& b) { return a.score < b.score; });
    // perp turns a vector a quarter clockwise on the image (y down): the top edge's direction
    // into the left edge's.
    auto perp = [](PointF v) { return PointF{-v.y, v.x}; };
    std::vector<FinderTriple> out;
    out.reserve(pairs.size() * 6);
    for (const auto& [p, q, score] : pairs) {
        const double module = (p->moduleSize + q->moduleSize) / 2;
        auto add = [&](PointF tl, PointF tr, PointF bl, Corner lost) {
            FinderTriple t;
            t.topLeft = tl, t.topRight = tr, t.bottomLeft = bl;
            t.moduleSize = module;
            t.lost = lost;
            for (double& m : t.cornerModules)
                m = module;
            out.push_back(t);
        };
        for (const auto& [a, b] : {std::pair{p, q}, std::pair{q, p}}) {
            const PointF u = b->center - a->center;
            add(a->center, b->center, a->center + perp(u), Corner::BottomLeft); // along the top
            add(a->center, a->center - perp(u), b->center, Corner::TopRight);   // down the left
            add(0.5 * (a->center + b->center) - 0.5 * perp(u), b->center, a->center,
                Corner::TopLeft);
        }
    }
    return out;
}
