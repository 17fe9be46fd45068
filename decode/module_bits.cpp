#include "decode/module_bits.h"

#include <algorithm>
#include <bit>
#include <mutex>

#include "decode/rs_decoder.h"
#include "qrencode/core/mask_pattern.h"
#include "qrencode/core/module_grid.h"
#include "qrencode/core/qr_tables.h"

namespace {

constexpr int kMaxWrongBits = 3; // both BCH codes correct up to three bit errors

// Encoder level (1..4) of a 2-bit level indicator (M = 0, L = 1, H = 2, Q = 3).
constexpr int kLevelOfIndicator[4] = {2, 1, 4, 3};

// The data modules of a version in placement order, as row * size + column, built once per
// version (and thread-safely) from the encoder's function-pattern layout.
const std::vector<std::uint32_t>& DataModuleOrder(int version)
{
    static std::once_flag built[QrMaxVersion + 1];
    static std::vector<std::uint32_t> order[QrMaxVersion + 1];
    std::call_once(built[version], [version] {
        const int n = SymbolSize(version);
        ModuleGrid layout(n);
        PlaceFunctionPatterns(layout, version);
        auto& list = order[version];
        bool upward = true;
        for (int right = n - 1; right >= 1; right -= 2) {
            if (right == 6)
                right = 5; // the vertical timing pattern has no pair
            for (int step = 0; step < n; ++step) {
                const int row = upward ? n - 1 - step : step;
                for (int column : {right, right - 1})
                    if (!layout.function(row, column))
                        list.push_back(std::uint32_t(row * n + column));
            }
            upward = !upward;
        }
    });
    return order[version];
}

} // namespace

ModuleBits ModuleBits::Transposed() const
{
    ModuleBits t(size);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            t.set(c, r, at(r, c));
    return t;
}

bool ReadFormatInformation(const ModuleBits& bits, FormatInformation& out)
{
    const int n = bits.size;
    if (n < 21)
        return false;
    unsigned first = 0, second = 0;
    // First copy around the top-left finder.
    for (int i = 0; i <= 5; ++i)
        first |= unsigned(bits.at(i, 8)) << i;
    first |= unsigned(bits.at(7, 8)) << 6;
    first |= unsigned(bits.at(8, 8)) << 7;
    first |= unsigned(bits.at(8, 7)) << 8;
    for (int i = 9; i <= 14; ++i)
        first |= unsigned(bits.at(8, 14 - i)) << i;
    // Second copy split between the top-right and bottom-left finders.
    for (int i = 0; i <= 7; ++i)
        second |= unsigned(bits.at(8, n - 1 - i)) << i;
    for (int i = 8; i <= 14; ++i)
        second |= unsigned(bits.at(n - 15 + i, 8)) << i;

    int best = -1, bestDistance = kMaxWrongBits + 1;
    for (int index = 0; index < 32; ++index) {
        const unsigned word = QrFormatWords[index];
        const int d = std::min(std::popcount(word ^ first), std::popcount(word ^ second));
        if (d < bestDistance)
            bestDistance = d, best = index;
    }
    if (best < 0)
        return false;
    out.level = kLevelOfIndicator[best / 8];
    out.mask = best % 8;
    return true;
}

int ReadVersionInformation(const ModuleBits& bits)
{
    const int n = bits.size;
    if (n < 45)
        return 0;
    unsigned bottomLeft = 0, topRight = 0;
    for (int k = 0; k <= 5; ++k)
        for (int j = 0; j <= 2; ++j) {
            bottomLeft |= unsigned(bits.at(n - 11 + j, k)) << (3 * k + j);
            topRight |= unsigned(bits.at(k, n - 11 + j)) << (3 * k + j);
        }
    int best = 0, bestDistance = kMaxWrongBits + 1;
    for (int version = 7; version <= QrMaxVersion; ++version) {
        const unsigned word = VersionWord(version);
        const int d = std::min(std::popcount(word ^ bottomLeft), std::popcount(word ^ topRight));
        if (d < bestDistance)
            bestDistance = d, best = version;
    }
    return best;
}

bool ReadDataCodewords(const ModuleBits& bits, int version, const FormatInformation& format,
                       std::vector<std::uint8_t>& data)
{
    if (!IsQrVersion(version) || !IsQrLevel(format.level) || bits.size != SymbolSize(version))
        return false;
    const int n = bits.size;
    // Codewords in the zig-zag placement order, unmasked on the way.
    const int total = TotalCodewords(version);
    const auto& order = DataModuleOrder(version);
    if (order.size() < std::size_t(total) * 8)
        return false;
    std::vector<std::uint8_t> codewords(std::size_t(total), 0);
    for (int bit = 0; bit < total * 8; ++bit) {
        const std::uint32_t at = order[std::size_t(bit)];
        const int row = int(at) / n, column = int(at) % n;
        if (bits.dark[at] != MaskInverts(format.mask, row, column))
            codewords[std::size_t(bit / 8)] |= std::uint8_t(0x80 >> (bit % 8));
    }

    // Blocks: data interleaved first (long blocks have one more at the end), then EC.
    const BlockLayout blocks = BlockLayoutOf(version, format.level);
    if (blocks.blocks <= 0)
        return false;
    std::vector<std::vector<std::uint8_t>> block(std::size_t(blocks.blocks));
    auto dataLength = [&](int b) {
        return blocks.shortDataCodewords + (b >= blocks.shortBlocks ? 1 : 0);
    };
    for (int b = 0; b < blocks.blocks; ++b)
        block[std::size_t(b)].resize(std::size_t(dataLength(b) + blocks.ecPerBlock));
    std::size_t next = 0;
    for (int j = 0; j <= blocks.shortDataCodewords; ++j)
        for (int b = 0; b < blocks.blocks; ++b)
            if (j < dataLength(b))
                block[std::size_t(b)][std::size_t(j)] = codewords[next++];
    for (int j = 0; j < blocks.ecPerBlock; ++j)
        for (int b = 0; b < blocks.blocks; ++b)
            block[std::size_t(b)][std::size_t(dataLength(b) + j)] = codewords[next++];

    data.clear();
    for (int b = 0; b < blocks.blocks; ++b) {
        auto& cw = block[std::size_t(b)];
        if (RsCorrectBlock(cw, blocks.ecPerBlock) < 0)
            return false;
        data.insert(data.end(), cw.begin(), cw.begin() + dataLength(b));
    }
    return true;
}
