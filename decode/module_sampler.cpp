#include "decode/module_sampler.h"

#include <algorithm>
#include <utility>
#include <vector>

bool InImage(const BinaryImage& img, PointF p)
{
    return p.x >= 0 && p.y >= 0 && p.x < img.width() && p.y < img.height();
}

bool DarkAt(const BinaryImage& img, PointF p)
{
    // Compare in floating point first: a wild mapping must not overflow the int conversion.
    return InImage(img, p) && img.dark(int(p.x), int(p.y));
}

namespace {

ModuleBits SampleDeblurred(const BinaryImage& img, const ModuleMapping& mapping, int size)
{
    // How much of each neighbour's level blur has spread into a module, as seen at two to
    // three pixels per module.
    constexpr double kSpill = 0.5;
    std::vector<double> level(std::size_t(size) * size);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            const PointF p = mapping.Map(c + 0.5, r + 0.5);
            level[std::size_t(r) * size + c] = img.LevelBetween(p.x, p.y);
        }
    ModuleBits bits(size);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            double around = 0;
            int n = 0;
            for (const auto& d :
                 {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                const int rr = r + d.first, cc = c + d.second;
                if (rr < 0 || cc < 0 || rr >= size || cc >= size)
                    continue;
                around += level[std::size_t(rr) * size + cc];
                ++n;
            }
            const double own = level[std::size_t(r) * size + c];
            bits.set(r, c, own - kSpill * (n > 0 ? around / n : 0) <= 0);
        }
    return bits;
}

} // namespace

ModuleBits Sample(const BinaryImage& img, const ModuleMapping& mapping, int size, Taps taps)
{
    if (taps == Taps::Deblurred)
        return SampleDeblurred(img, mapping, size);
    ModuleBits bits(size);
    static constexpr double kSpread = 0.22;
    static constexpr double kOffsets[5][2] = {
        {0, 0}, {-kSpread, -kSpread}, {kSpread, -kSpread}, {-kSpread, kSpread}, {kSpread, kSpread}};
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            if (taps == Taps::Centre) {
                bits.set(r, c, DarkAt(img, mapping.Map(c + 0.5, r + 0.5)));
                continue;
            }
            if (taps == Taps::Between) {
                const PointF p = mapping.Map(c + 0.5, r + 0.5);
                bits.set(r, c, img.DarkBetween(p.x, p.y));
                continue;
            }
            int dark = 0;
            for (const auto& o : kOffsets)
                dark += DarkAt(img, mapping.Map(c + 0.5 + o[0], r + 0.5 + o[1]));
            bits.set(r, c, dark >= 3);
        }
    return bits;
}

// Whether the three finder patterns (with their separators) appear where the mapping puts
// them: a cheap test that turns away chance triples and wild mappings before any real work.
bool FindersInPlace(const BinaryImage& img, const ModuleMapping& mapping, int size,
                    std::optional<Corner> skippedCorner)
{
    const int skipped = skippedCorner ? int(*skippedCorner) : -1;
    const int origins[3][2] = {{0, 0}, {size - 7, 0}, {0, size - 7}};
    const auto inside = [&](int row, int column) {
        return row >= 0 && column >= 0 && row < size && column < size;
    };
    // Each finder with its separator inside the symbol covers 8 x 8 modules, of which the
    // pattern's corners (two by two modules each) are not checked: finder patterns drawn round
    // (a ring and a disc) leave them light or half light. Knowing how many are checked turns a
    // mapping away as soon as too many are wrong.
    const int checked = (64 - 16) * (skippedCorner ? 2 : 3);
    int wrong = 0;
    for (int finder = 0; finder < 3; ++finder)
        for (int r = -1; r <= 7 && finder != skipped; ++r)
            for (int c = -1; c <= 7; ++c) {
                const int row = origins[finder][1] + r, column = origins[finder][0] + c;
                if (!inside(row, column))
                    continue;
                const bool corner = std::min(r, 6 - r) <= 1 && std::min(c, 6 - c) <= 1 && r >= 0 &&
                                    c >= 0 && r <= 6 && c <= 6;
                if (corner)
                    continue;
                const int ring = std::min(std::min(r, c), std::min(6 - r, 6 - c));
                const bool dark = ring == 0 || ring >= 2;
                if (DarkAt(img, mapping.Map(column + 0.5, row + 0.5)) != dark &&
                    ++wrong * 6 > checked)
                    return false;
            }
    return true;
}
