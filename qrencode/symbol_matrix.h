#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The module grid of a symbol: function patterns, codeword placement, mask and format and
// version information. One byte per module: bit 0 dark, bit 4 finder/separator/alignment
// pattern, bit 5 timing or reserved for format/version information.

inline constexpr std::uint8_t ModuleDark = 0x01;
inline constexpr std::uint8_t ModulePattern = 0x10;
inline constexpr std::uint8_t ModuleReserved = 0x20;
inline constexpr std::uint8_t ModuleFunction = 0xF0; // any of these bits: never data or masked

struct ModuleGrid {
    int size = 0;
    std::vector<std::uint8_t> cells; // size x size, row-major

    ModuleGrid() = default;
    explicit ModuleGrid(int side) : size(side), cells(std::size_t(side) * side, 0) {}
    std::uint8_t& at(int row, int column) { return cells[std::size_t(row) * size + column]; }
    std::uint8_t at(int row, int column) const { return cells[std::size_t(row) * size + column]; }
    bool dark(int row, int column) const { return at(row, column) & ModuleDark; }
    bool function(int row, int column) const { return at(row, column) & ModuleFunction; }
};

// Timing, finders, separators, alignment patterns, reserved format (and, from version 7,
// version) areas and the always-dark module, on a grid of SymbolSize(version).
void PlaceFunctionPatterns(ModuleGrid& grid, int version);

// Lays the codeword bits (most significant first) into the data modules in the zig-zag order,
// from the bottom-right corner; data modules left over stay light.
void PlaceCodewords(ModuleGrid& grid, std::span<const std::uint8_t> codewords);

// Darkens the reserved format modules (both copies) for a level 1..4 and a mask 0..7.
void AddFormatInformation(ModuleGrid& grid, int level, int mask);

// Darkens the reserved version modules (both copies); nothing below version 7.
void AddVersionInformation(ModuleGrid& grid, int version);

// The finished symbol from TotalCodewords(version) interleaved codewords, with the mask chosen
// by ChooseMask. chosenMask, when given, receives the mask number.
ModuleGrid BuildSymbolMatrix(std::span<const std::uint8_t> codewords, int version, int level,
                             int* chosenMask = nullptr);

// The same with a given mask 0..7 instead of the chosen one (hand-made symbols in tests).
ModuleGrid BuildSymbolMatrixWithMask(std::span<const std::uint8_t> codewords, int version,
                                     int level, int mask);
