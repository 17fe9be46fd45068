#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The module grid of a symbol with its function patterns, and the order in which codeword bits
// fill the data modules: the layout that the encoder writes and the reader reads. One byte per
// module: bit 0 dark, bit 4 finder/separator/alignment pattern, bit 5 timing or reserved for
// format/version information.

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

// A module's row and column.
struct ModulePlace {
    int row = 0;
    int column = 0;
};

// Where bit i (least significant first) of the 15-bit format word sits in each of its two
// copies on a symbol of `size` modules: [0] around the top-left finder, [1] beside the top-right
// finder (bits 0-7) and the bottom-left one (bits 8-14).
using FormatPlaces = std::array<std::array<ModulePlace, 15>, 2>;
FormatPlaces FormatInformationPlaces(int size);

// Where bit i of the 18-bit version word sits in each of its two copies (versions 7 on):
// [0] above the bottom-left finder, [1] left of the top-right finder.
using VersionPlaces = std::array<std::array<ModulePlace, 18>, 2>;
VersionPlaces VersionInformationPlaces(int size);

// Timing, finders, separators, alignment patterns, reserved format (and, from version 7,
// version) areas and the always-dark module, on a grid of SymbolSize(version).
void PlaceFunctionPatterns(ModuleGrid& grid, int version);

// Calls visit(module index) for the data modules in placement order: column pairs from the
// right, up and down in turn, right module first, column 6 skipped. Stops when visit returns
// false.
template <typename Visit> void WalkDataModules(const ModuleGrid& grid, Visit visit)
{
    const int size = grid.size;
    bool upwards = true;
    for (int pair = 0;; ++pair) {
        int x = size - 2 - 2 * pair; // left column of the pair
        if (x < 6)
            --x; // column 6 is the vertical timing pattern: pairs left of it shift by one
        if (x < 0)
            return;
        for (int step = 0; step < size; ++step) {
            const int row = upwards ? size - 1 - step : step;
            for (int column = x + 1; column >= x; --column) {
                const std::size_t index = std::size_t(row) * size + column;
                if (!(grid.cells[index] & ModuleFunction) && !visit(index))
                    return;
            }
        }
        upwards = !upwards;
    }
}

// The data modules of a version 1..40 (row x size + column) in the order WalkDataModules visits
// them on the version's function patterns; built on first use, safe from any thread, kept for
// the run.
const std::vector<std::uint16_t>& DataModuleOrder(int version);
