#include "qrencode/mask.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "qrencode/qr_tables.h"

namespace {

bool Inverts(int mask, int i, int j)
{
    switch (mask) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return ((i / 2) + (j / 3)) % 2 == 0;
    case 5:
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
        return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

// Every mask repeats with period 12 in both directions, so one 12 x 12 tile of candidate
// bytes serves the whole symbol.
constexpr int kTile = 12;

struct CandidateTile {
    std::uint8_t bits[kTile][kTile];
};

CandidateTile MakeTile()
{
    CandidateTile tile{};
    for (int i = 0; i < kTile; ++i)
        for (int j = 0; j < kTile; ++j)
            for (int k = 0; k < 8; ++k)
                if (Inverts(k, i, j))
                    tile.bits[i][j] |= std::uint8_t(1u << k);
    return tile;
}

const CandidateTile& Tile()
{
    static const CandidateTile tile = MakeTile();
    return tile;
}

// Scoring works on bit lines: one row or column under one mask, bit p = module p (1 dark), in
// W 64-bit words (W = 1, 2 or 3 by symbol size). Runs and the finder-like sequence are found with
// shifts and masks over whole words, which costs no unpredictable branches.

#define QR_INLINE inline __attribute__((always_inline))

// The mask choice uses the processor's popcount instruction when it has one: the same code is
// compiled twice and picked at run time by a plain check (a load-time ifunc resolver would run
// before a sanitizer runtime is ready).
#if defined(__x86_64__)
#define QR_POPCNT_TARGET __attribute__((target("popcnt")))
bool HasPopcount()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    return has;
}
#else
#define QR_POPCNT_TARGET
bool HasPopcount()
{
    return false;
}
#endif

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

// The evaluation grid twice, row-major and column-major, each line padded to 64 bytes per word
// of its bit lines so that every 8-byte load stays inside.
inline int WordsFor(int size)
{
    return size <= 64 ? 1 : size <= 128 ? 2 : 3;
}

struct PaddedGrid {
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> columns;
    int size = 0;
    int stride = 0;

    explicit PaddedGrid(int side)
        : rows(std::size_t(side) * 64 * WordsFor(side), 0),
          columns(std::size_t(side) * 64 * WordsFor(side), 0), size(side),
          stride(64 * WordsFor(side))
    {
    }
};

PaddedGrid Pad(std::span<const std::uint8_t> grid, int size)
{
    PaddedGrid padded(size);
    for (int r = 0; r < size; ++r) {
        const std::uint8_t* src = grid.data() + std::size_t(r) * size;
        std::memcpy(padded.rows.data() + std::size_t(r) * padded.stride, src, std::size_t(size));
        for (int c = 0; c < size; ++c)
            padded.columns[std::size_t(c) * padded.stride + r] = src[c];
    }
    return padded;
}

// Eight modules' evaluation bytes (bit k = colour under mask k) turned into eight bytes, one per
// mask (bit i = module i): an 8 x 8 bit transpose.
QR_INLINE std::uint64_t TransposeBits(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

// The lines of all eight masks for one row or column.
template <int W>
QR_INLINE void AllMaskLines(const std::uint8_t* bytes, int size, Line<W> (&lines)[8])
{
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < W; ++i)
            lines[k].w[i] = 0;
    const int chunks = (size + 7) / 8;
    for (int c = 0; c < chunks; ++c) {
        std::uint64_t x;
        std::memcpy(&x, bytes + 8 * c, 8);
        if constexpr (std::endian::native == std::endian::big)
            x = __builtin_bswap64(x);
        const std::uint64_t t = TransposeBits(x);
        for (int k = 0; k < 8; ++k)
            lines[k].w[c / 8] |= ((t >> (8 * k)) & 0xFF) << (8 * (c % 8));
    }
}

template <int W> QR_INLINE Line<W> LineOf(const std::uint8_t* bytes, int size, int mask)
{
    Line<W> line{};
    const int chunks = (size + 7) / 8;
    for (int c = 0; c < chunks; ++c)
        line.w[c / 8] |= std::uint64_t(GatherBits(bytes + 8 * c, mask)) << (8 * (c % 8));
    return line;
}

int BalancePenalty(int dark, int size)
{
    const int percent = 100 * dark / (size * size);
    return percent <= 50 ? 10 * ((50 - percent) / 5) : 10 * ((percent - 50) / 5);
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

template <int W> QR_INLINE int ScoreMaskLines(const PaddedGrid& padded, int mask)
{
    const int size = padded.size;
    const LineMasks<W> m = MasksFor<W>(size);
    int score = 0;
    int dark = 0;
    for (int c = 0; c < size; ++c)
        score += ScoreLine(
            LineOf<W>(padded.columns.data() + std::size_t(c) * padded.stride, size, mask), m);
    for (int r = 0; r < size; ++r) {
        const Line<W> line =
            LineOf<W>(padded.rows.data() + std::size_t(r) * padded.stride, size, mask);
        score += ScoreLine(line, m);
        dark += Count(line);
    }
    return score + BalancePenalty(dark, size);
}

template <int W> QR_INLINE std::array<int, 8> ScoreAllMaskLines(const PaddedGrid& padded)
{
    const int size = padded.size;
    const LineMasks<W> m = MasksFor<W>(size);
    std::array<int, 8> scores{};
    std::array<int, 8> dark{};
    Line<W> lines[8];
    for (int c = 0; c < size; ++c) {
        AllMaskLines<W>(padded.columns.data() + std::size_t(c) * padded.stride, size, lines);
        for (int k = 0; k < 8; ++k)
            scores[k] += ScoreLine(lines[k], m);
    }
    for (int r = 0; r < size; ++r) {
        AllMaskLines<W>(padded.rows.data() + std::size_t(r) * padded.stride, size, lines);
        for (int k = 0; k < 8; ++k) {
            scores[k] += ScoreLine(lines[k], m);
            dark[k] += Count(lines[k]);
        }
    }
    for (int k = 0; k < 8; ++k)
        scores[k] += BalancePenalty(dark[k], size);
    return scores;
}

int ScorePadded(const PaddedGrid& padded, int mask)
{
    if (padded.size <= 64)
        return ScoreMaskLines<1>(padded, mask);
    if (padded.size <= 128)
        return ScoreMaskLines<2>(padded, mask);
    return ScoreMaskLines<3>(padded, mask);
}

std::array<int, 8> ScoreAllPadded(const PaddedGrid& padded)
{
    if (padded.size <= 64)
        return ScoreAllMaskLines<1>(padded);
    if (padded.size <= 128)
        return ScoreAllMaskLines<2>(padded);
    return ScoreAllMaskLines<3>(padded);
}

// Bit lines of a whole grid, W words per line: lines[line * W + word].
template <int W>
QR_INLINE std::array<int, 8>
ScoreGridLines(const std::uint64_t* darkRows, const std::uint64_t* darkColumns,
               const std::uint64_t* candidateRows, const std::uint64_t* candidateColumns, int size)
{
    const LineMasks<W> m = MasksFor<W>(size);
    const std::size_t perMask = std::size_t(size) * W;
    std::array<int, 8> scores{};
    for (int k = 0; k < 8; ++k) {
        const std::uint64_t* invertRows = candidateRows + k * perMask;
        const std::uint64_t* invertColumns = candidateColumns + k * perMask;
        int score = 0;
        int dark = 0;
        for (int line = 0; line < size; ++line) {
            Line<W> column, row;
            for (int i = 0; i < W; ++i) {
                column.w[i] = darkColumns[line * W + i] ^ invertColumns[line * W + i];
                row.w[i] = darkRows[line * W + i] ^ invertRows[line * W + i];
            }
            score += ScoreLine(column, m) + ScoreLine(row, m);
            dark += Count(row);
        }
        scores[k] = score + BalancePenalty(dark, size);
    }
    return scores;
}

QR_INLINE std::array<int, 8> ScoreGridBody(const std::uint64_t* darkRows,
                                           const std::uint64_t* darkColumns,
                                           const MaskCandidates& c)
{
    const std::uint64_t* rows = c.rowLines.data();
    const std::uint64_t* columns = c.columnLines.data();
    if (c.words == 1)
        return ScoreGridLines<1>(darkRows, darkColumns, rows, columns, c.size);
    if (c.words == 2)
        return ScoreGridLines<2>(darkRows, darkColumns, rows, columns, c.size);
    return ScoreGridLines<3>(darkRows, darkColumns, rows, columns, c.size);
}

std::array<int, 8> ScoreGridPlain(const std::uint64_t* darkRows, const std::uint64_t* darkColumns,
                                  const MaskCandidates& c)
{
    return ScoreGridBody(darkRows, darkColumns, c);
}

QR_POPCNT_TARGET std::array<int, 8> ScoreGridPopcount(const std::uint64_t* darkRows,
                                                      const std::uint64_t* darkColumns,
                                                      const MaskCandidates& c)
{
    return ScoreGridBody(darkRows, darkColumns, c);
}

std::array<int, 8> ScoreGrid(const std::uint64_t* darkRows, const std::uint64_t* darkColumns,
                             const MaskCandidates& c)
{
    return HasPopcount() ? ScoreGridPopcount(darkRows, darkColumns, c)
                         : ScoreGridPlain(darkRows, darkColumns, c);
}

// Row and column bit lines of the modules for which bit `bit` of the byte is set.
void BitLines(const std::uint8_t* bytes, int size, int words, int bit, std::uint64_t* rows,
              std::uint64_t* columns)
{
    std::fill(rows, rows + std::size_t(size) * words, 0);
    std::fill(columns, columns + std::size_t(size) * words, 0);
    for (int r = 0; r < size; ++r) {
        const std::uint8_t* row = bytes + std::size_t(r) * size;
        std::uint64_t* rowLine = rows + std::size_t(r) * words;
        const std::uint64_t rowBit = 1ull << (r & 63);
        const int rowWord = r >> 6;
        for (int c = 0; c < size; ++c) {
            const std::uint64_t set = (row[c] >> bit) & 1;
            rowLine[c >> 6] |= set << (c & 63);
            columns[std::size_t(c) * words + rowWord] |= rowBit & -set;
        }
    }
}

// In-place transpose of a 64 x 64 bit matrix (row i, bit j), by swapping ever smaller blocks.
void Transpose64(std::uint64_t* a)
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

// Row and column bit lines of the dark modules: rows gathered eight modules at a time, columns
// by transposing 64 x 64 blocks of the rows.
void DarkLines(const ModuleGrid& grid, int words, std::uint64_t* rows, std::uint64_t* columns)
{
    const int size = grid.size;
    for (int r = 0; r < size; ++r) {
        const std::uint8_t* cells = grid.cells.data() + std::size_t(r) * size;
        std::uint64_t* line = rows + std::size_t(r) * words;
        for (int i = 0; i < words; ++i)
            line[i] = 0;
        int c = 0;
        for (; c + 8 <= size; c += 8)
            line[c >> 6] |= std::uint64_t(GatherBits(cells + c, 0)) << (c & 63);
        for (; c < size; ++c)
            line[c >> 6] |= std::uint64_t(cells[c] & ModuleDark) << (c & 63);
    }
    std::uint64_t block[64];
    for (int br = 0; br < words; ++br)
        for (int bc = 0; bc < words; ++bc) {
            for (int i = 0; i < 64; ++i) {
                const int r = 64 * br + i;
                block[i] = r < size ? rows[std::size_t(r) * words + bc] : 0;
            }
            Transpose64(block);
            for (int i = 0; i < 64; ++i) {
                const int c = 64 * bc + i;
                if (c < size)
                    columns[std::size_t(c) * words + br] = block[i];
            }
        }
}

} // namespace

bool MaskInverts(int mask, int row, int column)
{
    return Inverts(mask, row, column);
}

namespace {

// 0xFF for a data module, 0 for a function module.
inline std::uint8_t DataModuleMask(std::uint8_t cell)
{
    return std::uint8_t(-std::uint8_t((cell & ModuleFunction) == 0));
}

// Calls visit(index, row, candidate byte) for every module, walking the 12 x 12 tile.
template <typename Visit> void ForEachCandidate(const ModuleGrid& grid, Visit visit)
{
    const CandidateTile& tile = Tile();
    for (int r = 0, tr = 0; r < grid.size; ++r, tr = (tr + 1 == kTile ? 0 : tr + 1)) {
        const std::uint8_t* tileRow = tile.bits[tr];
        const std::size_t rowStart = std::size_t(r) * grid.size;
        for (int c = 0, t = 0; c < grid.size; ++c, t = (t + 1 == kTile ? 0 : t + 1)) {
            const std::size_t i = rowStart + c;
            visit(i, r, c, std::uint8_t(tileRow[t] & DataModuleMask(grid.cells[i])));
        }
    }
}

inline std::uint8_t EvaluationByte(std::uint8_t cell, std::uint8_t candidate)
{
    return std::uint8_t(candidate ^ -std::uint8_t(cell & ModuleDark));
}

} // namespace

std::vector<std::uint8_t> BuildMaskCandidates(const ModuleGrid& grid)
{
    std::vector<std::uint8_t> candidates(grid.cells.size());
    ForEachCandidate(
        grid, [&](std::size_t i, int, int, std::uint8_t candidate) { candidates[i] = candidate; });
    return candidates;
}

std::vector<std::uint8_t> BuildEvaluationGrid(const ModuleGrid& grid)
{
    std::vector<std::uint8_t> evaluation(grid.cells.size());
    ForEachCandidate(grid, [&](std::size_t i, int, int, std::uint8_t candidate) {
        evaluation[i] = EvaluationByte(grid.cells[i], candidate);
    });
    return evaluation;
}

int EvaluateMask(std::span<const std::uint8_t> evaluationGrid, int size, int mask)
{
    return ScorePadded(Pad(evaluationGrid, size), mask);
}

std::array<int, 8> EvaluateAllMasks(std::span<const std::uint8_t> evaluationGrid, int size)
{
    return ScoreAllPadded(Pad(evaluationGrid, size));
}

void ApplyMask(ModuleGrid& grid, int mask)
{
    ForEachCandidate(grid, [&](std::size_t i, int, int, std::uint8_t candidate) {
        grid.cells[i] ^= std::uint8_t((candidate >> mask) & 1);
    });
}

MaskCandidates MakeMaskCandidates(const ModuleGrid& grid)
{
    MaskCandidates c;
    c.size = grid.size;
    c.words = WordsFor(grid.size);
    c.bytes = BuildMaskCandidates(grid);
    const std::size_t perMask = std::size_t(c.size) * c.words;
    c.rowLines.assign(8 * perMask, 0);
    c.columnLines.assign(8 * perMask, 0);
    for (int k = 0; k < 8; ++k)
        BitLines(c.bytes.data(), c.size, c.words, k, c.rowLines.data() + k * perMask,
                 c.columnLines.data() + k * perMask);
    return c;
}

std::array<int, 8> EvaluateGridMasks(const ModuleGrid& grid, const MaskCandidates& candidates)
{
    const std::size_t lineWords = std::size_t(grid.size) * candidates.words;
    std::vector<std::uint64_t> dark(2 * lineWords);
    DarkLines(grid, candidates.words, dark.data(), dark.data() + lineWords);
    return ScoreGrid(dark.data(), dark.data() + lineWords, candidates);
}

int ChooseMaskWith(ModuleGrid& grid, const MaskCandidates& candidates)
{
    const std::array<int, 8> scores = EvaluateGridMasks(grid, candidates);
    int best = 0;
    for (int k = 1; k < 8; ++k)
        if (scores[k] < scores[best])
            best = k;
    std::uint8_t* cells = grid.cells.data();
    const std::uint8_t* bytes = candidates.bytes.data();
    for (std::size_t i = 0; i < grid.cells.size(); ++i)
        cells[i] ^= std::uint8_t((bytes[i] >> best) & 1);
    return best;
}

int ChooseMask(ModuleGrid& grid)
{
    return ChooseMaskWith(grid, MakeMaskCandidates(grid));
}
