#pragma once

#include <cstdint>
#include <vector>

#include "qrencode/mask.h"
#include "qrencode/symbol_matrix.h"

// What every symbol of a version shares, worked out once per version: the function modules, the
// order in which codeword bits fill the data modules, and each module's mask candidate byte.

struct SymbolLayout {
    int size = 0;
    std::vector<std::uint8_t> functionGrid; // PlaceFunctionPatterns on an empty grid
    std::vector<std::uint16_t> dataOrder; // module indices (row x size + column) in placement order
    MaskCandidates candidates;            // of functionGrid
};

// The layout of a version 1..40; built on first use, safe from any thread, kept for the run.
const SymbolLayout& LayoutOf(int version);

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
