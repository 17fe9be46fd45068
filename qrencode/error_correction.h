#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qrencode/core/qr_tables.h"

// Splits the data codewords into the error-correction blocks of a symbol (BlockLayoutOf), adds
// each block's Reed-Solomon codewords and interleaves everything in placement order.

// TotalCodewords(version) codewords: interleaved data, then interleaved error correction.
// data must hold DataCodewords(level, version) codewords.
std::vector<std::uint8_t> AddErrorCorrection(std::span<const std::uint8_t> data, int version,
                                             int level);
