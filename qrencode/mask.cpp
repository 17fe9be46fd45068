/*
 * Scores a symbol under each of the eight masks and applies the one with the lowest penalty. A
 * candidate byte holds one bit per mask, set where that mask inverts the module, and is 0 on
 * function modules. Lines of modules are packed into 64-bit words, so a whole row or column is
 * scored with word operations. There are two routes to the scores: an evaluation grid holding the
 * masked colours as bytes, or the dark lines of a module grid XORed with prepared candidate lines.
 * Function patterns must be on the grid before candidates are built, and the data before it is
 * scored.
 */
#include "qrencode/mask.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "qrencode/bit_lines.h"
#include "qrencode/core/qr_tables.h"

namespace {

using namespace bitlines;

// Every mask repeats with period 12 in both directions, so one 12 x 12 tile of candidate
// bytes serves the whole symbol.
constexpr int kTile = 12;

// bits[row % 12][column % 12], where bit k tells whether mask k inverts the module; function
// modules are not yet taken out.
struct CandidateTile {
    std::uint8_t bits[kTile][kTile];
};

CandidateTile MakeTile()
{
    CandidateTile tile{};
    for (int i = 0; i < kTile; ++i)
        for (int j = 0; j < kTile; ++j)
            for (int k = 0; k < 8; ++k)
                if (MaskInverts(k, i, j))
                    tile.bits[i][j] |= std::uint8_t(1u << k);
    return tile;
}

const CandidateTile& Tile()
{
    // A function-local static is built once, on the first call, even if several threads arrive
    // together.
    static const CandidateTile tile = MakeTile();
    return tile;
}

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
// Without the x86-64 check the plain path is always taken; the empty macro above still lets
// ScoreGridPopcount compile.
bool HasPopcount()
{
    return false;
}
#endif

// Scoring an evaluation grid (EvaluateMask): the grid twice, row-major and column-major, each line
// padded to 64 bytes per word of its bit lines so that every 8-byte load stays inside.
struct PaddedGrid {
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> columns;
    int size = 0;
    int stride = 0;

    // The vectors are declared before size and stride and so are initialised first; their lengths
    // must come from side, not from those members.
    explicit PaddedGrid(int side)
        : rows(std::size_t(side) * 64 * WordsFor(side), 0),
          columns(std::size_t(side) * 64 * WordsFor(side), 0), size(side),
          stride(64 * WordsFor(side))
    {
    }
};

// Stores the grid a second time transposed, so that LineOf can read a column as contiguous bytes
// just like a row. The bytes after each line stay 0 and add no dark modules.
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

template <int W> QR_INLINE Line<W> LineOf(const std::uint8_t* bytes, int size, int mask)
{
    Line<W> line{};
    // Rounds up, so the last 8-byte load may run past the line into its padding: 21 modules take 3
    // loads, 24 bytes of a stride of at least 64.
    const int chunks = (size + 7) / 8;
    for (int c = 0; c < chunks; ++c)
        line.w[c / 8] |= std::uint64_t(GatherBits(bytes + 8 * c, mask)) << (8 * (c % 8));
    return line;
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
        // Dark modules are counted on the rows only; counting the columns too would count each
        // module twice.
        dark += Count(line);
    }
    return score + BalancePenalty(dark, size);
}

// Chooses the number of words per line at compile time, so the inner loops have a fixed length:
// size 21 uses one word, 65 two and 177 three.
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
    std::array<int, 8> scores{};
    for (int k = 0; k < 8; ++k)
        scores[k] = ScorePadded(padded, k);
    return scores;
}

// Scoring a module grid (the encoder's path): its dark lines XOR each mask's cached candidate
// lines give the lines under that mask. Bit lines of a whole grid, W words per line: lines[line * W
// + word].
template <int W>
QR_INLINE std::array<int, 8>
ScoreGridLines(const std::uint64_t* darkRows, const std::uint64_t* darkColumns,
               const std::uint64_t* candidateRows, const std::uint64_t* candidateColumns, int size)
{
    const LineMasks<W> m = MasksFor<W>(size);
    // The candidate lines of the eight masks lie one after another, size x W words each. With size
    // 25 and one word per line, mask 3 starts at word 75.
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
                // XOR flips exactly the modules that the mask inverts. Function modules have
                // candidate bit 0 and keep their colour, yet still count in the score.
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

// Shared body of the two versions below. The popcnt target applies to a function's own code, so
// this body has to be inlined into ScoreGridPopcount to benefit from it.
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

// Both versions run the same body and return the same scores; only the instructions differ.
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
            // set is 0 or 1, so -set is either no bits or all bits and selects rowBit without a
            // branch. With two words per line, a module at row 70, column 3 sets bit 3 of row word
            // 140 and bit 6 of column word 3 x 2 + 1 = 7.
            const std::uint64_t set = (row[c] >> bit) & 1;
            rowLine[c >> 6] |= set << (c & 63);
            columns[std::size_t(c) * words + rowWord] |= rowBit & -set;
        }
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
        // The cells have no padding, so only whole groups of eight are loaded at once; a load at
        // the end of the last row would pass the end of the vector. For size 21 the loop below
        // takes the last 5 modules.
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
                // Rows beyond the symbol enter as zeros, which keeps the unused high bits of the
                // column lines clear.
                block[i] = r < size ? rows[std::size_t(r) * words + bc] : 0;
            }
            Transpose64(block);
            for (int i = 0; i < 64; ++i) {
                const int c = 64 * bc + i;
                // Block (br, bc) of the rows becomes word br of the columns from 64 x bc on;
                // columns beyond the symbol are dropped. Every column word is assigned once, so
                // the output needs no clearing first.
                if (c < size)
                    columns[std::size_t(c) * words + br] = block[i];
            }
        }
}

// 0xFF for a data module, 0 for a function module.
inline std::uint8_t DataModuleMask(std::uint8_t cell)
{
    // The comparison gives 1 or 0; negated and cut to a byte, that is 0xFF or 0.
    return std::uint8_t(-std::uint8_t((cell & ModuleFunction) == 0));
}

// Calls visit(index, row, candidate byte) for every module, walking the 12 x 12 tile.
template <typename Visit> void ForEachCandidate(const ModuleGrid& grid, Visit visit)
{
    const CandidateTile& tile = Tile();
    // tr and t follow r and c modulo 12 by wrapping to 0, which avoids a division for each module.
    for (int r = 0, tr = 0; r < grid.size; ++r, tr = (tr + 1 == kTile ? 0 : tr + 1)) {
        const std::uint8_t* tileRow = tile.bits[tr];
        const std::size_t rowStart = std::size_t(r) * grid.size;
        for (int c = 0, t = 0; c < grid.size; ++c, t = (t + 1 == kTile ? 0 : t + 1)) {
            // The cell is read just before its visit. ApplyMask may change it there, because it
            // touches only the dark bit and the mask test looks only at the function bits.
            const std::size_t i = rowStart + c;
            visit(i, r, c, std::uint8_t(tileRow[t] & DataModuleMask(grid.cells[i])));
        }
    }
}

// Bit k of the result is the module's colour under mask k: a dark cell contributes 0xFF, which the
// candidate then flips. A dark cell with candidate 0x05 gives 0xFA, light under masks 0 and 2 and
// dark under the others.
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

// Pads the grid on every call; EvaluateAllMasks pads once for all eight masks.
int EvaluateMask(std::span<const std::uint8_t> evaluationGrid, int size, int mask)
{
    return ScorePadded(Pad(evaluationGrid, size), mask);
}

std::array<int, 8> EvaluateAllMasks(std::span<const std::uint8_t> evaluationGrid, int size)
{
    return ScoreAllPadded(Pad(evaluationGrid, size));
}

// Toggles only the dark bit of data modules, so applying the same mask a second time restores the
// grid.
void ApplyMask(ModuleGrid& grid, int mask)
{
    ForEachCandidate(grid, [&](std::size_t i, int, int, std::uint8_t candidate) {
        grid.cells[i] ^= std::uint8_t((candidate >> mask) & 1);
    });
}

// Depends only on the size and the function bits, not on the colours, so one result serves every
// grid with the same function patterns.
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
    // The first half holds the row lines, the second half the column lines.
    std::vector<std::uint64_t> dark(2 * lineWords);
    DarkLines(grid, candidates.words, dark.data(), dark.data() + lineWords);
    return ScoreGrid(dark.data(), dark.data() + lineWords, candidates);
}

// The candidates must come from a grid of the same size and function patterns. Reserved modules
// are scored with the colours they have at the call.
int ChooseMaskWith(ModuleGrid& grid, const MaskCandidates& candidates)
{
    const std::array<int, 8> scores = EvaluateGridMasks(grid, candidates);
    int best = 0;
    // The strict comparison keeps the lowest mask number on a tie: if masks 1 and 2 both score 280
    // and none is lower, mask 1 is chosen.
    for (int k = 1; k < 8; ++k)
        if (scores[k] < scores[best])
            best = k;
    // Applies the chosen mask from the candidate bytes at hand, with the same effect as ApplyMask
    // but without walking the tile again.
    std::uint8_t* cells = grid.cells.data();
    const std::uint8_t* bytes = candidates.bytes.data();
    for (std::size_t i = 0; i < grid.cells.size(); ++i)
        cells[i] ^= std::uint8_t((bytes[i] >> best) & 1);
    return best;
}

// Builds the candidates for this one call; for several grids of one version, ChooseMaskWith can
// reuse them.
int ChooseMask(ModuleGrid& grid)
{
    return ChooseMaskWith(grid, MakeMaskCandidates(grid));
}
