#pragma once

#include <cstdint>
#include <vector>

#include "qrencode/core/qr_tables.h"

// The modules of one symbol as sampled from the image (1 = dark), and the stages that read
// them: format and version information, then the corrected data codewords.

struct ModuleBits {
    int size = 0;
    std::vector<std::uint8_t> dark; // size x size, row-major

    ModuleBits() = default;
    explicit ModuleBits(int side) : size(side), dark(std::size_t(side) * side, 0) {}
    bool at(int row, int column) const { return dark[std::size_t(row) * size + column] != 0; }
    void set(int row, int column, bool value) { dark[std::size_t(row) * size + column] = value; }
    ModuleBits Transposed() const;
};

struct FormatInformation {
    EcLevel level = EcLevel::L;
    int mask = 0;       // 0..7
    bool exact = false; // both copies read without a wrong bit
};

// Level and mask from the nearer of the two format copies, correcting up to 3 wrong bits.
bool ReadFormatInformation(const ModuleBits& bits, FormatInformation& out);

// The version from the version information (either copy, up to 3 wrong bits), 0 when neither
// copy is readable. Only meaningful for symbols of 45 modules or more (version 7 on).
int ReadVersionInformation(const ModuleBits& bits);

// Unmasks, collects the codewords in placement order, splits them into blocks and corrects
// each block. On success `data` holds the data codewords in order. bits.size must be
// 4 x version + 17.
bool ReadDataCodewords(const ModuleBits& bits, int version, const FormatInformation& format,
                       std::vector<std::uint8_t>& data);
