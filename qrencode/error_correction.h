#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Splits the data codewords into the error-correction blocks of a symbol, adds each block's
// Reed-Solomon codewords and interleaves everything in placement order.

struct BlockLayout {
    int blocks = 0;             // all blocks
    int shortBlocks = 0;        // blocks with shortDataCodewords; they come first
    int shortDataCodewords = 0; // long blocks have one more
    int ecPerBlock = 0;         // error-correction codewords of every block
};
BlockLayout BlockLayoutOf(int version, int level);

// TotalCodewords(version) codewords: interleaved data, then interleaved error correction.
// data must hold DataCodewords(level, version) codewords.
std::vector<std::uint8_t> AddErrorCorrection(std::span<const std::uint8_t> data, int version,
                                             int level);
