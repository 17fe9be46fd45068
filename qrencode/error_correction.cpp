/*
 * Computes the error-correction codewords block by block, then interleaves data and error
 * correction into one sequence. The first loop records where each block starts in the data, and
 * the later loops use those offsets to read across the blocks.
 */
#include "qrencode/error_correction.h"

#include "qrencode/reed_solomon.h"

std::vector<std::uint8_t> AddErrorCorrection(std::span<const std::uint8_t> data, int version,
                                             int level)
{
    const BlockLayout layout = BlockLayoutOf(version, level);
    const int shortLength = layout.shortDataCodewords;
    const int ecLength = layout.ecPerBlock;
    const std::size_t dataCount = data.size();

    // All blocks' error-correction codewords, block after block.
    std::vector<std::uint8_t> ec(std::size_t(layout.blocks) * ecLength);
    std::vector<std::size_t> blockStart(std::size_t(layout.blocks));
    std::size_t offset = 0;
    for (int b = 0; b < layout.blocks; ++b) {
        // Version 5 at level Q has lengths 15, 15, 16, 16 and therefore starts 0, 15, 30, 46.
        const int length = shortLength + (b < layout.shortBlocks ? 0 : 1);
        blockStart[b] = offset;
        RsEncodeBlock(data.subspan(offset, std::size_t(length)),
                      std::span<std::uint8_t>(ec).subspan(std::size_t(b) * ecLength, ecLength));
        offset += std::size_t(length);
    }

    std::vector<std::uint8_t> out;
    out.reserve(dataCount + ec.size());
    for (int j = 0; j < shortLength; ++j)
        for (int b = 0; b < layout.blocks; ++b)
            out.push_back(data[blockStart[b] + j]);
    // Short blocks have no codeword in this last column, so only the long ones add theirs:
    // data[45] and data[61] in that example.
    for (int b = layout.shortBlocks; b < layout.blocks; ++b)
        out.push_back(data[blockStart[b] + shortLength]);
    // All blocks have equally many error-correction codewords, so no such remainder arises here.
    for (int j = 0; j < ecLength; ++j)
        for (int b = 0; b < layout.blocks; ++b)
            out.push_back(ec[std::size_t(b) * ecLength + j]);
    return out;
}
