#include "decode/binary_image.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kBlock = 8;    // pixels per side of a statistics block: 1 << kBlockShift
constexpr int kReach = 2;    // blocks averaged on each side of a block
constexpr int kFarReach = 6; // and, with too little contrast that near, this far or twice
// Blocks flatter than the minimum contrast take their threshold from their neighbours. The
// minimum rises with the sensor noise seen in the flatter blocks (twice the range of the block
// a quarter of the way up), so that noise on a plain background, or inside a large dark area,
// does not turn into a pattern of specks.
constexpr int kMinContrast = 20;
constexpr int kMaxContrast = 48;

// Adds a row of pixels into the sums, minimums and maximums of their columns. Sixteen columns
// at a time with fixed bounds and no aliasing, so that the compiler works on sixteen pixels at
// once (kept out of line: the no-aliasing promise does not survive inlining).
[[gnu::noinline]] void GatherColumns(const unsigned char* __restrict p, int width,
                                     std::uint16_t* __restrict sum, std::uint8_t* __restrict lo,
                                     std::uint8_t* __restrict hi)
{
    constexpr int kChunk = 16;
    const int whole = width / kChunk;
    for (int i = 0; i < whole; ++i, p += kChunk, sum += kChunk, lo += kChunk, hi += kChunk)
        for (int x = 0; x < kChunk; ++x) {
            sum[x] = std::uint16_t(sum[x] + p[x]);
            lo[x] = std::min(lo[x], p[x]);
            hi[x] = std::max(hi[x], p[x]);
        }
    for (int x = 0; x < width - whole * kChunk; ++x) {
        sum[x] = std::uint16_t(sum[x] + p[x]);
        lo[x] = std::min(lo[x], p[x]);
        hi[x] = std::max(hi[x], p[x]);
    }
}

} // namespace

BinaryImage::BinaryImage(const unsigned char* gray, int width, int height)
{
    if (width <= 0 || height <= 0 || !gray)
        return;
    static_assert(1 << kBlockShift == kBlock);
    width_ = width;
    height_ = height;

    const int bw = (width + kBlock - 1) / kBlock;
    const int bh = (height + kBlock - 1) / kBlock;
    std::vector<int> threshold(std::size_t(bw) * bh);
    std::vector<std::uint8_t> flat(std::size_t(bw) * bh);

    // Per block: mean and range. The pixels of a row of blocks are gathered column by column
    // first, then each block sums up its eight columns.
    std::vector<int> mean(std::size_t(bw) * bh), range(std::size_t(bw) * bh),
        low(std::size_t(bw) * bh);
    std::vector<std::uint16_t> columnSum(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> columnLow(static_cast<std::size_t>(width)),
        columnHigh(static_cast<std::size_t>(width));
    for (int by = 0; by < bh; ++by) {
        const int y0 = by * kBlock, y1 = std::min(height, y0 + kBlock);
        std::fill(columnSum.begin(), columnSum.end(), 0);
        std::fill(columnLow.begin(), columnLow.end(), 255);
        std::fill(columnHigh.begin(), columnHigh.end(), 0);
        for (int y = y0; y < y1; ++y)
            GatherColumns(gray + std::size_t(y) * width, width, columnSum.data(), columnLow.data(),
                          columnHigh.data());
        for (int bx = 0; bx < bw; ++bx) {
            const int x0 = bx * kBlock, x1 = std::min(width, x0 + kBlock);
            int sum = 0, lo = 255, hi = 0;
#if defined(__SSE2__)
            if (x1 - x0 == kBlock) {
                // The block's eight columns at once: their sums added pairwise, their
                // minimums and maximums folded in halves.
                const __m128i sums =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnSum.data() + x0));
                __m128i total = _mm_madd_epi16(sums, _mm_set1_epi16(1));
                total = _mm_add_epi32(total, _mm_srli_si128(total, 8));
                total = _mm_add_epi32(total, _mm_srli_si128(total, 4));
                __m128i least =
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(columnLow.data() + x0));
                __m128i most =
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(columnHigh.data() + x0));
                least = _mm_min_epu8(least, _mm_srli_si128(least, 4));
                most = _mm_max_epu8(most, _mm_srli_si128(most, 4));
                least = _mm_min_epu8(least, _mm_srli_si128(least, 2));
                most = _mm_max_epu8(most, _mm_srli_si128(most, 2));
                least = _mm_min_epu8(least, _mm_srli_si128(least, 1));
                most = _mm_max_epu8(most, _mm_srli_si128(most, 1));
                sum = _mm_cvtsi128_si32(total);
                lo = _mm_cvtsi128_si32(least) & 0xFF;
                hi = _mm_cvtsi128_si32(most) & 0xFF;
            } else
#endif
                for (int x = x0; x < x1; ++x) {
                    sum += columnSum[std::size_t(x)];
                    lo = std::min(lo, int(columnLow[std::size_t(x)]));
                    hi = std::max(hi, int(columnHigh[std::size_t(x)]));
                }
            const std::size_t i = std::size_t(by) * bw + bx;
            mean[i] = sum / ((y1 - y0) * (x1 - x0));
            range[i] = hi - lo;
            low[i] = lo;
        }
    }
    std::vector<int> ranges = range;
    auto quarter = ranges.begin() + std::ptrdiff_t(ranges.size() / 4);
    std::nth_element(ranges.begin(), quarter, ranges.end());
    const int minContrast = std::clamp(*quarter * 2, kMinContrast, kMaxContrast);

    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const std::size_t i = std::size_t(by) * bw + bx;
            if (range[i] >= minContrast) {
                threshold[i] = mean[i];
                flat[i] = 0;
            } else {
                // A flat block takes the average threshold of its neighbours below; with no
                // contrasted neighbour at all it is background: half its minimum keeps it light.
                threshold[i] = low[i] / 2;
                flat[i] = 1;
            }
        }

    // Average thresholds over the neighbouring blocks with a summed-area table, each block
    // weighed by how far its contrast rises above three quarters of the minimum: a clear edge
    // says more about where dark turns light than a block that only just passes for contrasted
    // (noise or a screen's texture over a large dark area, whose own mean lies inside the dark).
    std::vector<std::int64_t> sat(std::size_t(bw + 1) * (bh + 1), 0);
    std::vector<std::int64_t> cnt(std::size_t(bw + 1) * (bh + 1), 0);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const std::size_t i = std::size_t(by) * bw + bx;
            const std::size_t s = std::size_t(by + 1) * (bw + 1) + bx + 1;
            const int weight = flat[i] ? 0 : range[i] - minContrast * 3 / 4 + 1;
            sat[s] = threshold[i] * weight + sat[s - 1] + sat[s - bw - 1] - sat[s - bw - 2];
            cnt[s] = weight + cnt[s - 1] + cnt[s - bw - 1] - cnt[s - bw - 2];
        }
    auto rect = [&](const std::vector<std::int64_t>& t, int x0, int y0, int x1, int y1) {
        return t[std::size_t(y1) * (bw + 1) + x1] - t[std::size_t(y0) * (bw + 1) + x1] -
               t[std::size_t(y1) * (bw + 1) + x0] + t[std::size_t(y0) * (bw + 1) + x0];
    };

    gray_ = gray;
    blocksPerRow_ = bw;
    threshold_.resize(std::size_t(bw) * bh);
    // Contrast enough to set a threshold by: a few clear edges, or many blocks of faint ones.
    const std::int64_t enough = 8 * std::int64_t(minContrast);
    // The weight and level of a window of blocks reaching `reach` blocks round (x, y), when
    // its weight is above 0.
    auto window = [&](int x, int y, int reach, int& level) {
        const int x0 = std::max(0, x - reach), x1 = std::min(bw, x + reach + 1);
        const int y0 = std::max(0, y - reach), y1 = std::min(bh, y + reach + 1);
        const std::int64_t weight = rect(cnt, x0, y0, x1, y1);
        if (weight > 0)
            level = int(rect(sat, x0, y0, x1, y1) / weight);
        return weight;
    };
    // With too little contrast nearby (inside a large dark area, such as a module of a code that
    // fills the frame or a solid block printed over one, or on plain background), the level of
    // the edges farther out holds, against which a dark area stays dark; background with no edge
    // even there keeps its own low threshold. The far level changes slowly: it is found once
    // for each cell of kCell x kCell blocks, over windows that cover the whole cell.
    constexpr int kCell = 4;
    const int cw = (bw + kCell - 1) / kCell;
    std::vector<int> farLevel(std::size_t(cw) * std::size_t((bh + kCell - 1) / kCell), -1);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const std::size_t i = std::size_t(by) * bw + bx;
            const int x0 = std::max(0, bx - kReach), x1 = std::min(bw, bx + kReach + 1);
            const int y0 = std::max(0, by - kReach), y1 = std::min(bh, by + kReach + 1);
            const std::int64_t weight = rect(cnt, x0, y0, x1, y1);
            int level = weight > 0 ? int(rect(sat, x0, y0, x1, y1) / weight) : threshold[i];
            if (weight < enough) {
                int& far = farLevel[std::size_t(by / kCell) * cw + std::size_t(bx / kCell)];
                if (far < 0) {
                    far = 256; // none: each block keeps its own
                    const int cx = bx / kCell * kCell + kCell / 2,
                              cy = by / kCell * kCell + kCell / 2;
                    for (const int reach : {kFarReach, 2 * kFarReach}) {
                        int found = 256;
                        const std::int64_t weight = window(cx, cy, reach + kCell / 2, found);
                        if (weight > 0)
                            far = found;
                        if (weight >= enough)
                            break;
                    }
                }
                if (far < 256)
                    level = far;
            }
            threshold_[i] = std::uint8_t(level);
        }
}

void BinaryImage::Row(int y, std::uint8_t* __restrict out) const
{
    const unsigned char* __restrict p = gray_ + std::size_t(y) * width_;
    const std::uint8_t* __restrict t = threshold_.data() + std::size_t(y / kBlock) * blocksPerRow_;
    const std::uint8_t flip = inverted_ ? 1 : 0;
    const int whole = width_ / kBlock;
    int bx = 0;
#if defined(__SSE2__)
    // Two blocks at a time: sixteen pixels against their two thresholds.
    const __m128i one = _mm_set1_epi8(1), flipped = _mm_set1_epi8(char(flip));
    for (; bx + 2 <= whole; bx += 2, p += 2 * kBlock, out += 2 * kBlock) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i limit =
            _mm_unpacklo_epi64(_mm_set1_epi8(char(t[bx])), _mm_set1_epi8(char(t[bx + 1])));
        // At or below the threshold (unsigned): the larger of the two is the threshold.
        const __m128i dark = _mm_cmpeq_epi8(_mm_max_epu8(pixels, limit), limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_xor_si128(_mm_and_si128(dark, one), flipped));
    }
#endif
    for (; bx < whole; ++bx, p += kBlock, out += kBlock) {
        // Fixed bounds: the compiler compares eight pixels at once.
        const std::uint8_t threshold = t[bx];
        for (int x = 0; x < kBlock; ++x)
            out[x] = std::uint8_t((p[x] <= threshold) ^ flip);
    }
    for (int x = 0; x < width_ - whole * kBlock; ++x)
        out[x] = std::uint8_t((p[x] <= t[whole]) ^ flip);
}

BinaryImage BinaryImage::Inverted() const
{
    BinaryImage out = *this;
    out.inverted_ = !inverted_;
    return out;
}

bool BinaryImage::DarkBetween(double x, double y) const
{
    // Exactly at the threshold: dark in the image as given, light in its inverted copy, as
    // the thresholded bits have it.
    const double level = LevelBetween(x, y);
    return inverted_ ? level < 0 : level <= 0;
}

double BinaryImage::LevelBetween(double x, double y) const
{
    if (!(x >= 0 && y >= 0 && x < width_ && y < height_) || !gray_)
        return 255;
    const double fx = std::max(0.0, x - 0.5), fy = std::max(0.0, y - 0.5);
    const int x0 = std::min(int(fx), width_ - 1), y0 = std::min(int(fy), height_ - 1);
    const int x1 = std::min(x0 + 1, width_ - 1), y1 = std::min(y0 + 1, height_ - 1);
    const double ax = fx - x0, ay = fy - y0;
    auto at = [&](int px, int py) { return double(gray_[std::size_t(py) * width_ + px]); };
    const double value = (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) +
                         ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
    const int t =
        threshold_[std::size_t(int(y) / kBlock) * blocksPerRow_ + std::size_t(int(x) / kBlock)];
    return inverted_ ? t - value : value - t;
}
