#include "qrencode/mask.h"

#include <bit>
#include <cstring>

#include "qrencode/qr_tables.h"

namespace {

bool Inverts(int mask, int i, int j)
{
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return ((i / 2) + (j / 3)) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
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

// One line of up to 192 modules under one mask, bit p = module p (1 dark).
struct Line {
    std::uint64_t w[3];
};

inline Line And(const Line& a, const Line& b) { return {{a.w[0] & b.w[0], a.w[1] & b.w[1], a.w[2] & b.w[2]}}; }
inline Line Or(const Line& a, const Line& b) { return {{a.w[0] | b.w[0], a.w[1] | b.w[1], a.w[2] | b.w[2]}}; }
inline Line Xor(const Line& a, const Line& b) { return {{a.w[0] ^ b.w[0], a.w[1] ^ b.w[1], a.w[2] ^ b.w[2]}}; }
inline Line AndNot(const Line& a, const Line& b) { return {{a.w[0] & ~b.w[0], a.w[1] & ~b.w[1], a.w[2] & ~b.w[2]}}; }

// Bit p of the result = bit p + j of a (0 < j < 64).
inline Line Next(const Line& a, int j)
{
    return {{a.w[0] >> j | a.w[1] << (64 - j), a.w[1] >> j | a.w[2] << (64 - j), a.w[2] >> j}};
}
// Bit p of the result = bit p - j of a (0 < j < 64).
inline Line Prev(const Line& a, int j)
{
    return {{a.w[0] << j, a.w[1] << j | a.w[0] >> (64 - j), a.w[2] << j | a.w[1] >> (64 - j)}};
}
inline int Count(const Line& a)
{
    return std::popcount(a.w[0]) + std::popcount(a.w[1]) + std::popcount(a.w[2]);
}
// Bits 0..n-1 set.
inline Line LowBits(int n)
{
    Line m{};
    for (int i = 0; i < 3; ++i) {
        const int bits = n - 64 * i;
        m.w[i] = bits >= 64 ? ~0ull : bits <= 0 ? 0 : (1ull << bits) - 1;
    }
    return m;
}

// The per-line scores: runs and finder-like sequences, for a line of n modules.
struct LineScorer {
    int n;
    Line all;       // bits 0..n-1
    Line pairs;     // bits 0..n-2: positions with a right neighbour
    Line starts;    // bits 0..n-8: where a sequence of seven may start

    explicit LineScorer(int size) : n(size), all(LowBits(size)), pairs(LowBits(size - 1)), starts(LowBits(size - 7)) {}

    int Score(const Line& line) const
    {
        // Runs. A later run of L modules scores L + 2 from L = 7 on; the first run of the line
        // scores L + 3 from L = 6 on.
        const Line changes = And(Xor(line, Next(line, 1)), pairs);
        const Line same = AndNot(pairs, changes);  // bit p: module p equals module p + 1
        const Line same2 = And(same, Next(same, 1));   // p..p+2 equal
        const Line same4 = And(same2, Next(same2, 2)); // p..p+4 equal
        const Line seven = And(same4, Next(same2, 4)); // p..p+6 equal
        const Line cover2 = Or(seven, Prev(seven, 1));
        const Line cover4 = Or(cover2, Prev(cover2, 2));
        const Line covered = Or(cover4, Prev(cover4, 3)); // every module of a run of 7 or more
        const int longRuns = Count(AndNot(seven, Prev(seven, 1)));
        int score = Count(covered) + 2 * longRuns;

        const int firstRun = FirstRunLength(changes);
        if (firstRun >= 7)
            score -= firstRun + 2;
        if (firstRun >= 6)
            score += firstRun + 3;

        // Dark, light, dark, dark, dark, light, dark.
        const Line light = AndNot(all, line);
        Line finder = And(line, starts);
        finder = And(finder, Next(light, 1));
        finder = And(finder, Next(line, 2));
        finder = And(finder, Next(line, 3));
        finder = And(finder, Next(line, 4));
        finder = And(finder, Next(light, 5));
        finder = And(finder, Next(line, 6));
        return score + 40 * Count(finder);
    }

    int FirstRunLength(const Line& changes) const
    {
        for (int i = 0; i < 3; ++i)
            if (changes.w[i])
                return 64 * i + std::countr_zero(changes.w[i]) + 1;
        return n;
    }
};

// Gathers bit `mask` of eight consecutive bytes into one byte, byte 0 into bit 0.
inline unsigned GatherBits(const std::uint8_t* bytes, int mask)
{
    std::uint64_t x;
    std::memcpy(&x, bytes, 8);
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);
    x = (x >> mask) & 0x0101010101010101ull;
    return unsigned((x * 0x0102040810204080ull) >> 56);
}

// Rows (or, on a transposed grid, columns) of the evaluation grid as bit lines, per mask.
// The grid is padded to a stride of 192 bytes so that every gather reads inside it.
constexpr int kStride = 192;

struct PaddedGrid {
    std::vector<std::uint8_t> rows;    // row-major
    std::vector<std::uint8_t> columns; // column-major
};

PaddedGrid Pad(std::span<const std::uint8_t> grid, int size)
{
    PaddedGrid padded;
    padded.rows.assign(std::size_t(size) * kStride, 0);
    padded.columns.assign(std::size_t(size) * kStride, 0);
    for (int r = 0; r < size; ++r) {
        const std::uint8_t* src = grid.data() + std::size_t(r) * size;
        std::memcpy(padded.rows.data() + std::size_t(r) * kStride, src, std::size_t(size));
        for (int c = 0; c < size; ++c)
            padded.columns[std::size_t(c) * kStride + r] = src[c];
    }
    return padded;
}

inline Line LineOf(const std::uint8_t* bytes, int size, int mask)
{
    Line line{};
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

int ScorePadded(const PaddedGrid& padded, int size, int mask, const LineScorer& scorer)
{
    int score = 0;
    int dark = 0;
    for (int c = 0; c < size; ++c)
        score += scorer.Score(LineOf(padded.columns.data() + std::size_t(c) * kStride, size, mask));
    for (int r = 0; r < size; ++r) {
        const Line line = LineOf(padded.rows.data() + std::size_t(r) * kStride, size, mask);
        score += scorer.Score(line);
        dark += Count(line);
    }
    return score + BalancePenalty(dark, size);
}

} // namespace

bool MaskInverts(int mask, int row, int column) { return Inverts(mask, row, column); }

std::vector<std::uint8_t> BuildMaskCandidates(const ModuleGrid& grid)
{
    const CandidateTile& tile = Tile();
    std::vector<std::uint8_t> candidates(grid.cells.size());
    for (int r = 0; r < grid.size; ++r) {
        const std::uint8_t* tileRow = tile.bits[r % kTile];
        for (int c = 0, t = 0; c < grid.size; ++c, t = (t + 1 == kTile ? 0 : t + 1)) {
            const std::size_t i = std::size_t(r) * grid.size + c;
            candidates[i] = (grid.cells[i] & ModuleFunction) ? 0 : tileRow[t];
        }
    }
    return candidates;
}

std::vector<std::uint8_t> BuildEvaluationGrid(const ModuleGrid& grid)
{
    std::vector<std::uint8_t> evaluation = BuildMaskCandidates(grid);
    for (std::size_t i = 0; i < evaluation.size(); ++i)
        if (grid.cells[i] & ModuleDark)
            evaluation[i] ^= 0xFF;
    return evaluation;
}

int EvaluateMask(std::span<const std::uint8_t> evaluationGrid, int size, int mask)
{
    const PaddedGrid padded = Pad(evaluationGrid, size);
    return ScorePadded(padded, size, mask, LineScorer(size));
}

std::array<int, 8> EvaluateAllMasks(std::span<const std::uint8_t> evaluationGrid, int size)
{
    const PaddedGrid padded = Pad(evaluationGrid, size);
    const LineScorer scorer(size);
    std::array<int, 8> scores{};
    for (int k = 0; k < 8; ++k)
        scores[k] = ScorePadded(padded, size, k, scorer);
    return scores;
}

void ApplyMask(ModuleGrid& grid, int mask)
{
    const CandidateTile& tile = Tile();
    for (int r = 0; r < grid.size; ++r) {
        const std::uint8_t* tileRow = tile.bits[r % kTile];
        std::uint8_t* row = grid.cells.data() + std::size_t(r) * grid.size;
        for (int c = 0, t = 0; c < grid.size; ++c, t = (t + 1 == kTile ? 0 : t + 1))
            if (!(row[c] & ModuleFunction) && ((tileRow[t] >> mask) & 1))
                row[c] ^= ModuleDark;
    }
}

int ChooseMask(ModuleGrid& grid)
{
    const std::array<int, 8> scores = EvaluateAllMasks(BuildEvaluationGrid(grid), grid.size);
    int best = 0;
    for (int k = 1; k < 8; ++k)
        if (scores[k] < scores[best])
            best = k;
    ApplyMask(grid, best);
    return best;
}
