#pragma once

#include <cstdint>
#include <span>

// Reed-Solomon error correction of one QR block (GF(256), polynomial 0x11D, generator roots
// 2^0 .. 2^(ec-1)): syndromes, Berlekamp-Massey, Chien search and Forney.
//
// block holds the data codewords followed by ecCount error-correction codewords, first codeword
// the highest coefficient. Corrects up to ecCount / 2 wrong codewords in place. Returns the
// number corrected, or -1 when the block cannot be corrected (it is then left unchanged).
int RsCorrectBlock(std::span<std::uint8_t> block, int ecCount);
