#pragma once

#include <cstdint>
#include <vector>

#include "qrencode/core/module_grid.h"
#include "qrencode/mask.h"

// What every symbol of a version shares, worked out once per version: the function modules and
// each module's mask candidate byte. The order in which codeword bits fill the data modules is
// the core's DataModuleOrder.

struct SymbolLayout {
    int size = 0;
    std::vector<std::uint8_t> functionGrid; // PlaceFunctionPatterns on an empty grid
    MaskCandidates candidates;              // of functionGrid
};

// The layout of a version 1..40; built on first use, safe from any thread, kept for the run.
const SymbolLayout& LayoutOf(int version);
