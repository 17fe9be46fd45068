/*
 * Turns a sampled module grid into corrected data codewords. The format and version readers
 * compare both stored copies with the valid words and accept the nearest one within three wrong
 * bits. The level and mask found in the format are needed by the codeword stage, which unmasks the
 * modules, undoes the block interleaving and runs Reed-Solomon correction on each block.
 */
#include "decode/module_bits.h"

#include <algorithm>
#include <bit>

#include "decode/rs_decoder.h"
#include "qrencode/core/mask_pattern.h"
#include "qrencode/core/module_grid.h"
#include "qrencode/core/qr_tables.h"

namespace {

constexpr int kMaxWrongBits = 3; // both BCH codes correct up to three bit errors

// The word one copy of the format or version information holds, bit i read at places[i].
template <std::size_t Bits>
unsigned ReadWord(const ModuleBits& bits, const std::array<ModulePlace, Bits>& places)
{
    unsigned word = 0;
    for (std::size_t bit = 0; bit < Bits; ++bit)
        word |= unsigned(bits.at(places[bit].row, places[bit].column)) << bit;
    return word;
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
    // The copy around the top-left finder, then the one split between the other two.
    const FormatPlaces places = FormatInformationPlaces(n);
    const unsigned first = ReadWord(bits, places[0]), second = ReadWord(bits, places[1]);

    // Starting one above the limit means a word four or more bits away is never accepted, and best
    // stays -1. Since the nearer copy counts, one ruined copy does no harm.
    int best = -1, bestDistance = kMaxWrongBits + 1;
    for (int index = 0; index < 32; ++index) {
        const unsigned word = QrFormatWords[index];
        const int d = std::min(std::popcount(word ^ first), std::popcount(word ^ second));
        if (d < bestDistance)
            bestDistance = d, best = index;
    }
    if (best < 0)
        return false;
    // The index is five bits, the level indicator above three mask bits: index 13 gives indicator
    // 1 and mask 5.
    out.level = EcLevel(LevelOfIndicator(best / 8));
    out.mask = best % 8;
    out.exact = QrFormatWords[best] == first && QrFormatWords[best] == second;
    return true;
}

int ReadVersionInformation(const ModuleBits& bits)
{
    const int n = bits.size;
    // Version 7, with 4 x 7 + 17 = 45 modules, is the first to carry version information.
    if (n < 45)
        return 0;
    const VersionPlaces places = VersionInformationPlaces(n);
    const unsigned bottomLeft = ReadWord(bits, places[0]), topRight = ReadWord(bits, places[1]);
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
    if (!IsQrVersion(version) || !IsQrLevel(int(format.level)) || bits.size != SymbolSize(version))
        return false;
    const int n = bits.size;
    // Codewords in the zig-zag placement order, unmasked on the way.
    const int total = TotalCodewords(version);
    const std::vector<std::uint16_t>& order = DataModuleOrder(version);
    if (order.size() < std::size_t(total) * 8)
        return false;
    std::vector<std::uint8_t> codewords(std::size_t(total), 0);
    for (int bit = 0; bit < total * 8; ++bit) {
        const std::uint16_t at = order[std::size_t(bit)];
        const int row = int(at) / n, column = int(at) % n;
        // A dark module stands for 1 unless the mask inverts it, hence the inequality. Bits fill
        // each codeword from the top: bit 10 goes to codeword 1 as 0x80 >> 2 = 0x20.
        if (bits.dark[at] != MaskInverts(format.mask, row, column))
            codewords[std::size_t(bit / 8)] |= std::uint8_t(0x80 >> (bit % 8));
    }

    // Blocks: data interleaved first (long blocks have one more at the end), then EC.
    const BlockLayout blocks = BlockLayoutOf(version, int(format.level));
    if (blocks.blocks <= 0)
        return false;
    std::vector<std::vector<std::uint8_t>> block(std::size_t(blocks.blocks));
    auto dataLength = [&](int b) {
        return blocks.shortDataCodewords + (b >= blocks.shortBlocks ? 1 : 0);
    };
    for (int b = 0; b < blocks.blocks; ++b)
        block[std::size_t(b)].resize(std::size_t(dataLength(b) + blocks.ecPerBlock));
    std::size_t next = 0;
    // The bound is inclusive so that the last round picks up the extra codeword of the long
    // blocks. With data lengths 15, 15, 16, 16, round j = 15 takes from blocks 2 and 3 only. The
    // layout must not add up to more than the total codewords, as next is not checked.
    for (int j = 0; j <= blocks.shortDataCodewords; ++j)
        for (int b = 0; b < blocks.blocks; ++b)
            if (j < dataLength(b))
                block[std::size_t(b)][std::size_t(j)] = codewords[next++];
    for (int j = 0; j < blocks.ecPerBlock; ++j)
        for (int b = 0; b < blocks.blocks; ++b)
            block[std::size_t(b)][std::size_t(dataLength(b) + j)] = codewords[next++];

    // Cleared only now, so earlier failures leave data as it was; if a later block cannot be
    // corrected, data holds just the blocks before it and must not be used.
    data.clear();
    for (int b = 0; b < blocks.blocks; ++b) {
        auto& cw = block[std::size_t(b)];
        if (RsCorrectBlock(cw, blocks.ecPerBlock) < 0)
            return false;
        data.insert(data.end(), cw.begin(), cw.begin() + dataLength(b));
    }
    return true;
}
