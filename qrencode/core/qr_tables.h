#pragma once

#include <cstdint>
#include <span>

// Per-version facts of QR Code symbols (ISO/IEC 18004), constant for the life of the program.
// Levels are numbered as in QrSymbol: 1 = L, 2 = M, 3 = Q, 4 = H. Versions run from 1 to 40.
// Callers pass valid versions and levels; the functions do not check them.

inline constexpr int QrMinVersion = 1;
inline constexpr int QrMaxVersion = 40;
inline constexpr int QrMaxSymbolSize = 177;

inline constexpr bool IsQrVersion(int version)
{
    return version >= 1 && version <= 40;
}
inline constexpr bool IsQrLevel(int level)
{
    return level >= 1 && level <= 4;
}

// An error-correction level as symbols carry it; its value is the level number the tables
// take (and the encoder's record uses), 1 = L to 4 = H.
enum class EcLevel { L = 1, M = 2, Q = 3, H = 4 };

// Modules per side: 4 x version + 17.
inline constexpr int SymbolSize(int version)
{
    return 4 * version + 17;
}

// Version class for the character count indicators: 1 (versions 1-9), 2 (10-26), 3 (27-40).
inline constexpr int VersionClass(int version)
{
    return version <= 9 ? 1 : version <= 26 ? 2 : 3;
}

// Data codewords of a symbol.
int DataCodewords(int level, int version);
// Data plus error-correction codewords of a symbol.
int TotalCodewords(int version);
// Error-correction blocks (both block groups together).
int BlockCount(int level, int version);
// Error-correction codewords of each block: (total - data) / blocks.
int EcCodewordsPerBlock(int level, int version);
// Data modules left over after the last whole codeword (0, 3, 4 or 7).
int RemainderBits(int version);

// How the codewords of a symbol split into error-correction blocks.
struct BlockLayout {
    int blocks = 0;             // all blocks
    int shortBlocks = 0;        // blocks with shortDataCodewords; they come first
    int shortDataCodewords = 0; // long blocks have one more
    int ecPerBlock = 0;         // error-correction codewords of every block
};
BlockLayout BlockLayoutOf(int version, int level);

// Row/column coordinates of the alignment pattern centres; empty for version 1.
std::span<const std::uint8_t> AlignmentCoordinates(int version);

// The 32 format information words (BCH(15,5), masked with 0x5412), indexed by
// level indicator x 8 + mask, level indicators M = 0, L = 1, H = 2, Q = 3.
extern const std::uint16_t QrFormatWords[32];
// The format word for a level 1..4 and a mask 0..7.
std::uint16_t FormatWord(int level, int mask);
// The 2-bit level indicator of a level 1..4 (L = 1, M = 0, Q = 3, H = 2).
int LevelIndicator(int level);
// The level 1..4 of a 2-bit level indicator 0..3 (the inverse of LevelIndicator).
int LevelOfIndicator(int indicator);

// The 18-bit version information word (BCH(18,6)) of versions 7 to 40; 0 below version 7.
std::uint32_t VersionWord(int version);
