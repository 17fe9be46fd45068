#pragma once

#include <cstdint>
#include <vector>

#include "qrencode/core/module_grid.h"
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
