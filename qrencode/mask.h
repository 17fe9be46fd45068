#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "qrencode/core/mask_pattern.h"
#include "qrencode/core/module_grid.h"

// The eight data masks of QR Code and this encoder's own choice among them: a penalty for long
// runs and for the sequence dark-light-dark-dark-dark-light-dark, and one for dark imbalance,
// scored before any format or version bit is written.

// Per module: bit k set when mask k would invert it; 0 for function modules.
std::vector<std::uint8_t> BuildMaskCandidates(const ModuleGrid& grid);

// Per module: bit k is the module's colour under mask k (1 dark).
std::vector<std::uint8_t> BuildEvaluationGrid(const ModuleGrid& grid);

// Penalty of mask k on an evaluation grid of size x size.
int EvaluateMask(std::span<const std::uint8_t> evaluationGrid, int size, int mask);

// Penalties of all eight masks at once; equal to EvaluateMask for each.
std::array<int, 8> EvaluateAllMasks(std::span<const std::uint8_t> evaluationGrid, int size);

// Inverts the data modules that mask 0..7 selects.
void ApplyMask(ModuleGrid& grid, int mask);

// Scores the eight masks on the grid as it is, applies the lowest (the lower number on a tie)
// and returns its number.
int ChooseMask(ModuleGrid& grid);

// What the mask choice needs to know about one arrangement of function modules; the same for
// every symbol of a version, so the encoder keeps one per version.
struct MaskCandidates {
    int size = 0;
    int words = 0;                   // 64-bit words per line: 1, 2 or 3
    std::vector<std::uint8_t> bytes; // BuildMaskCandidates
    std::vector<std::uint64_t>
        rowLines; // [mask][row][word]: bit c set when the mask inverts (row, c)
    std::vector<std::uint64_t> columnLines; // [mask][column][word]: bit r set likewise
};
MaskCandidates MakeMaskCandidates(const ModuleGrid& grid);

// The eight penalties of the grid as it is (equal to EvaluateAllMasks of its evaluation grid),
// for candidates made from a grid with the same function modules.
std::array<int, 8> EvaluateGridMasks(const ModuleGrid& grid, const MaskCandidates& candidates);

// ChooseMask with the candidates at hand.
int ChooseMaskWith(ModuleGrid& grid, const MaskCandidates& candidates);
