#pragma once

#include <functional>

#include "qrencode/data_stream.h"
#include "tests/decode/gray_image.h"

// Symbols whose data codewords a test writes itself, bit by bit, for the modes and headers our
// encoder never writes; the encoder's lower stages add error correction, placement, mask and
// format. The bits are followed by a terminator and the usual padding.
GrayImage HandBuiltSymbol(const std::function<void(BitStream&)>& write, int version, int level,
                          int mask, int moduleSize = 4);
