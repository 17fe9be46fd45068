/*
 * Answers questions about a symbol's capacity, block structure and function patterns by looking
 * figures up in constant tables and deriving the rest from them. The table lookups subtract one
 * from level and version to reach the row and column, with no range check. BlockLayoutOf and
 * EcCodewordsPerBlock work from the codeword and block counts, while RemainderBits combines the
 * grid's geometry with the codeword total. The tables are constants, so the calls need no set-up
 * and no particular order.
 */
#include "qrencode/core/qr_tables.h"

#include <array>

// The figures of ISO/IEC 18004, versions 1 to 40 (index 0 = version 1).

namespace {

constexpr std::array<std::int16_t, 40> kTotalCodewords = {
    26,   44,   70,   100,  134,  172,  196,  242,  292,  346,  404,  466,  532,  581,
    655,  733,  815,  901,  991,  1085, 1156, 1258, 1364, 1474, 1588, 1706, 1828, 1921,
    2051, 2185, 2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706,
};

// Data codewords per level L, M, Q, H.
constexpr std::int16_t kDataCodewords[4][40] = {
    {
        19,   34,   55,   80,   108,  136,  156,  194,  232,  274,  324,  370,  428,  461,
        523,  589,  647,  721,  795,  861,  932,  1006, 1094, 1174, 1276, 1370, 1468, 1531,
        1631, 1735, 1843, 1955, 2071, 2191, 2306, 2434, 2566, 2702, 2812, 2956,
    },
    {
        16,   28,   44,   64,   86,   108,  124,  154,  182,  216,  254,  290,  334,  365,
        415,  453,  507,  563,  627,  669,  714,  782,  860,  914,  1000, 1062, 1128, 1193,
        1267, 1373, 1455, 1541, 1631, 1725, 1812, 1914, 1992, 2102, 2216, 2334,
    },
    {
        13,  22,  34,   48,   62,   76,   88,   110,  132,  154,  180,  206,  244, 261,
        295, 325, 367,  397,  445,  485,  512,  568,  614,  664,  718,  754,  808, 871,
        911, 985, 1033, 1115, 1171, 1231, 1286, 1354, 1426, 1502, 1582, 1666,
    },
    {
        9,   16,  26,  36,  46,  60,  66,  86,   100,  122,  140,  158,  180, 197,
        223, 253, 283, 313, 341, 385, 406, 442,  464,  514,  538,  596,  628, 661,
        701, 745, 793, 845, 901, 961, 986, 1054, 1096, 1142, 1222, 1276,
    },
};

// Error-correction blocks per level L, M, Q, H.
constexpr std::int8_t kBlockCount[4][40] = {
    {
        1, 1, 1, 1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,
        8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25,
    },
    {
        1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
        17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49,
    },
    {
        1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
        23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68,
    },
    {
        1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
        25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81,
    },
};

// Alignment pattern centres; unused entries are 0.
constexpr std::uint8_t kAlignment[40][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},          {6, 18, 0, 0, 0, 0, 0, 0},
    {6, 22, 0, 0, 0, 0, 0, 0},         {6, 26, 0, 0, 0, 0, 0, 0},
    {6, 30, 0, 0, 0, 0, 0, 0},         {6, 34, 0, 0, 0, 0, 0, 0},
    {6, 22, 38, 0, 0, 0, 0, 0},        {6, 24, 42, 0, 0, 0, 0, 0},
    {6, 26, 46, 0, 0, 0, 0, 0},        {6, 28, 50, 0, 0, 0, 0, 0},
    {6, 30, 54, 0, 0, 0, 0, 0},        {6, 32, 58, 0, 0, 0, 0, 0},
    {6, 34, 62, 0, 0, 0, 0, 0},        {6, 26, 46, 66, 0, 0, 0, 0},
    {6, 26, 48, 70, 0, 0, 0, 0},       {6, 26, 50, 74, 0, 0, 0, 0},
    {6, 30, 54, 78, 0, 0, 0, 0},       {6, 30, 56, 82, 0, 0, 0, 0},
    {6, 30, 58, 86, 0, 0, 0, 0},       {6, 34, 62, 90, 0, 0, 0, 0},
    {6, 28, 50, 72, 94, 0, 0, 0},      {6, 26, 50, 74, 98, 0, 0, 0},
    {6, 30, 54, 78, 102, 0, 0, 0},     {6, 28, 54, 80, 106, 0, 0, 0},
    {6, 32, 58, 84, 110, 0, 0, 0},     {6, 30, 58, 86, 114, 0, 0, 0},
    {6, 34, 62, 90, 118, 0, 0, 0},     {6, 26, 50, 74, 98, 122, 0, 0},
    {6, 30, 54, 78, 102, 126, 0, 0},   {6, 26, 52, 78, 104, 130, 0, 0},
    {6, 30, 56, 82, 108, 134, 0, 0},   {6, 34, 60, 86, 112, 138, 0, 0},
    {6, 30, 58, 86, 114, 142, 0, 0},   {6, 34, 62, 90, 118, 146, 0, 0},
    {6, 30, 54, 78, 102, 126, 150, 0}, {6, 24, 50, 76, 102, 128, 154, 0},
    {6, 28, 54, 80, 106, 132, 158, 0}, {6, 32, 58, 84, 110, 136, 162, 0},
    {6, 26, 54, 82, 110, 138, 166, 0}, {6, 30, 58, 86, 114, 142, 170, 0},
};
// How many entries of each kAlignment row are in use, since the rows are filled up with zeros.
// AlignmentCoordinates takes its span length from here and RemainderBits its pattern count, so the
// two tables must change together.
constexpr std::uint8_t kAlignmentCount[40] = {
    0, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4,
    5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7,
};

// Version information words of versions 7 to 40.
constexpr std::uint32_t kVersionWords[34] = {
    0x07C94, 0x085BC, 0x09A99, 0x0A4D3, 0x0BBF6, 0x0C762, 0x0D847, 0x0E60D, 0x0F928,
    0x10B78, 0x1145D, 0x12A17, 0x13532, 0x149A6, 0x15683, 0x168C9, 0x177EC, 0x18EC4,
    0x191E1, 0x1AFAB, 0x1B08E, 0x1CC1A, 0x1D33F, 0x1ED75, 0x1F250, 0x209D5, 0x216F0,
    0x228BA, 0x2379F, 0x24B0B, 0x2542E, 0x26A64, 0x27541, 0x28C69,
};

// Entry 0 is filler that lets a level index the table directly. It has the same value as level M,
// so a search by value has to start at 1.
constexpr int kLevelIndicator[5] = {0, 1, 0, 3, 2}; // by level 1..4: L 01, M 00, Q 11, H 10

} // namespace

// Stands outside the unnamed namespace because the header declares it extern; that declaration
// gives this const array external linkage.
const std::uint16_t QrFormatWords[32] = {
    0x5412, 0x5125, 0x5E7C, 0x5B4B, 0x45F9, 0x40CE, 0x4F97, 0x4AA0, 0x77C4, 0x72F3, 0x7DAA,
    0x789D, 0x662F, 0x6318, 0x6C41, 0x6976, 0x1689, 0x13BE, 0x1CE7, 0x19D0, 0x0762, 0x0255,
    0x0D0C, 0x083B, 0x355F, 0x3068, 0x3F31, 0x3A06, 0x24B4, 0x2183, 0x2EDA, 0x2BED,
};

// Takes the level first, while BlockLayoutOf takes the version first. Both are plain ints, so the
// compiler does not notice a swap.
int DataCodewords(int level, int version)
{
    return kDataCodewords[level - 1][version - 1];
}

int TotalCodewords(int version)
{
    return kTotalCodewords[version - 1];
}

int BlockCount(int level, int version)
{
    return kBlockCount[level - 1][version - 1];
}

// Version 5 at level Q: (134 - 62) / 4 = 18 codewords for each block.
int EcCodewordsPerBlock(int level, int version)
{
    return (TotalCodewords(version) - DataCodewords(level, version)) / BlockCount(level, version);
}

int RemainderBits(int version)
{
    // Data modules = all modules minus function modules; what does not fill a codeword is left.
    const int size = SymbolSize(version);
    // Three 8 x 8 finder corners with their separators, two timing lines of size - 16 modules
    // between them, and 31 modules for two 15-bit format copies plus the dark module. Version 1:
    // 441 - 192 - 10 - 31 = 208, exactly 26 codewords.
    int modules = size * size - 3 * 64 - 2 * (size - 16) - 31;
    // Version 1 has no alignment patterns; with n = 0 the formula below would give -55 instead of
    // 0.
    if (version >= 2) {
        const int n = kAlignmentCount[version - 1];
        // Of the n x n centres three fall on the finders and are left out. The n - 2 patterns on
        // each timing line share 5 modules with it, already subtracted above, so 10 per n - 2 are
        // given back. Version 2: 384 - 25 = 359, which leaves 359 - 352 = 7 bits.
        modules -= 25 * (n * n - 3) - 10 * (n - 2);
    }
    // Two copies of the 18-bit version word.
    if (version >= 7)
        modules -= 36;
    return modules - 8 * TotalCodewords(version);
}

// Spreads the data codewords as evenly as possible: the quotient goes to every block and the
// remainder gives one extra codeword to each of the last blocks. Version 5 at level Q has 62 data
// codewords in 4 blocks: 62 / 4 = 15 and 62 % 4 = 2, so 2 short blocks of 15 come before 2 long
// ones of 16.
BlockLayout BlockLayoutOf(int version, int level)
{
    BlockLayout layout;
    const int data = DataCodewords(level, version);
    layout.blocks = BlockCount(level, version);
    layout.shortDataCodewords = data / layout.blocks;
    layout.shortBlocks = layout.blocks - data % layout.blocks;
    layout.ecPerBlock = (TotalCodewords(version) - data) / layout.blocks;
    return layout;
}

// The span views the static table, so it stays valid for the whole run.
std::span<const std::uint8_t> AlignmentCoordinates(int version)
{
    return {kAlignment[version - 1], kAlignmentCount[version - 1]};
}

int LevelIndicator(int level)
{
    return kLevelIndicator[level];
}

int LevelOfIndicator(int indicator)
{
    // Starts at 1 to pass over the filler entry: indicator 0 must give level 2 (M), not 0.
    for (int level = 1; level <= 4; ++level)
        if (kLevelIndicator[level] == indicator)
            return level;
    // Reached only for a value outside 0..3; 0 is not a valid level.
    return 0;
}

std::uint16_t FormatWord(int level, int mask)
{
    // Level L with mask 3 reads entry 1 x 8 + 3 = 11, which is 0x789D.
    return QrFormatWords[LevelIndicator(level) * 8 + mask];
}

std::uint32_t VersionWord(int version)
{
    return version >= 7 ? kVersionWords[version - 7] : 0;
}
