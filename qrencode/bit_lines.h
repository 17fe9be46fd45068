#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Bit-line primitives of the mask scoring.
//
// Scoring works on bit lines: one row or column under one mask, bit p = module p (1 dark), in
// W 64-bit words (W = 1, 2 or 3 by symbol size). Runs and the finder-like sequence are found with
// shifts and masks over whole words, which costs no unpredictable branches.

#define QR_INLINE inline __attribute__((always_inline))

namespace bitlines {

// 64-bit words per line of a symbol of `size` modules: 1, 2 or 3.
inline int WordsFor(int size)
{
    return size <= 64 ? 1 : size <= 128 ? 2 : 3;
}

template <int W> struct Line {
    std::uint64_t w[W];
};

template <int W> QR_INLINE Line<W> And(const Line<W>& a, const Line<W>& b)
{
    Line<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = a.w[i] & b.w[i];
    return r;
}
template <int W> QR_INLINE Line<W> Or(const Line<W>& a, const Line<W>& b)
{
    Line<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = a.w[i] | b.w[i];
    return r;
}
template <int W> QR_INLINE Line<W> Xor(const Line<W>& a, const Line<W>& b)
{
    Line<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = a.w[i] ^ b.w[i];
    return r;
}
template <int W> QR_INLINE Line<W> AndNot(const Line<W>& a, const Line<W>& b)
{
    Line<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = a.w[i] & ~b.w[i];
    return r;
}
// Bit p of the result = bit p + j of a (0 < j < 64).
template <int W> QR_INLINE Line<W> Next(const Line<W>& a, int j)
{
    Line<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = (a.w[i] >> j) | (i + 1 < W ? a.w[i + 1] << (64 - j) : 0);
    return r;
}
// Bit p of the result = bit p - j of a (0 < j < 64).
template <int W> QR_INLINE Line<W> Prev(const Line<W>& a, int j)
{
    Line<W> r;
    for (int i = 0; i < W; ++i)
        r.w[i] = (a.w[i] << j) | (i > 0 ? a.w[i - 1] >> (64 - j) : 0);
    return r;
}
template <int W> QR_INLINE int Count(const Line<W>& a)
{
    int n = 0;
    for (int i = 0; i < W; ++i)
        n += __builtin_popcountll(a.w[i]);
    return n;
}
template <int W> QR_INLINE Line<W> LowBits(int n)
{
    Line<W> m;
    for (int i = 0; i < W; ++i) {
        const int bits = n - 64 * i;
        m.w[i] = bits >= 64 ? ~0ull : bits <= 0 ? 0 : (1ull << bits) - 1;
    }
    return m;
}

template <int W> struct LineMasks {
    Line<W> all;    // bits 0..n-1
    Line<W> pairs;  // bits 0..n-2: modules with a following neighbour
    Line<W> starts; // bits 0..n-8: where a sequence of seven is looked at
    int n;
};

// Runs and finder-like sequences of one line.
template <int W> QR_INLINE int ScoreLine(const Line<W>& line, const LineMasks<W>& m)
{
    // A later run of L modules scores L + 2 from L = 7 on (its first module is not counted);
    // the first run of the line scores L + 3 from L = 6 on.
    const Line<W> changes = And(Xor(line, Next(line, 1)), m.pairs);
    const Line<W> same = AndNot(m.pairs, changes);    // p and p+1 equal
    const Line<W> same2 = And(same, Next(same, 1));   // p..p+2 equal
    const Line<W> same4 = And(same2, Next(same2, 2)); // p..p+4 equal
    const Line<W> seven = And(same4, Next(same2, 4)); // p..p+6 equal
    const Line<W> cover2 = Or(seven, Prev(seven, 1));
    const Line<W> cover4 = Or(cover2, Prev(cover2, 2));
    const Line<W> covered = Or(cover4, Prev(cover4, 3)); // every module of a run of 7 or more
    int score = Count(covered) + 2 * Count(AndNot(seven, Prev(seven, 1)));

    int firstRun = m.n;
    for (int i = 0; i < W; ++i)
        if (changes.w[i]) {
            firstRun = 64 * i + std::countr_zero(changes.w[i]) + 1;
            break;
        }
    if (firstRun >= 7)
        score -= firstRun + 2;
    if (firstRun >= 6)
        score += firstRun + 3;

    // Dark, light, dark, dark, dark, light, dark, starting at 0..n-8.
    const Line<W> light = AndNot(m.all, line);
    Line<W> finder = And(line, m.starts);
    finder = And(finder, Next(light, 1));
    finder = And(finder, Next(line, 2));
    finder = And(finder, Next(line, 3));
    finder = And(finder, Next(line, 4));
    finder = And(finder, Next(light, 5));
    finder = And(finder, Next(line, 6));
    return score + 40 * Count(finder);
}

template <int W> QR_INLINE LineMasks<W> MasksFor(int size)
{
    LineMasks<W> m;
    m.n = size;
    m.all = LowBits<W>(size);
    m.pairs = LowBits<W>(size - 1);
    m.starts = LowBits<W>(size - 7);
    return m;
}

inline int BalancePenalty(int dark, int size)
{
    const int percent = 100 * dark / (size * size);
    return percent <= 50 ? 10 * ((50 - percent) / 5) : 10 * ((percent - 50) / 5);
}

// Gathers bit `mask` of eight consecutive bytes into one byte, byte 0 into bit 0.
QR_INLINE unsigned GatherBits(const std::uint8_t* bytes, int mask)
{
    std::uint64_t x;
    std::memcpy(&x, bytes, 8);
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);
    x = (x >> mask) & 0x0101010101010101ull;
    return unsigned((x * 0x0102040810204080ull) >> 56);
}

// In-place transpose of a 64 x 64 bit matrix (row i, bit j), by swapping ever smaller blocks.
inline void Transpose64(std::uint64_t* a)
{
    std::uint64_t m = 0xFFFFFFFF00000000ull;
    for (int j = 32; j != 0;) {
        const std::uint64_t low = m >> j;
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & low;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
        j >>= 1;
        if (j != 0)
            m ^= m >> j;
    }
}

} // namespace bitlines
