#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qrencode/core/module_grid.h"

// The encoder's symbol matrix: codeword placement, mask and format and version information on a
// ModuleGrid with its function patterns.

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
