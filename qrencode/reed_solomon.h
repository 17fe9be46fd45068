#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qrencode/core/gf256.h"

// Reed-Solomon encoding of QR Code blocks over GF(256). The generators are constant, so every
// function may be called from any thread.

// Generator polynomial of n error-correction codewords, the product of (x - 2^i) for i in
// 0..n-1, as n + 1 coefficients from the highest power (always 1) down to the constant term.
// n is 1..68; the vectors for all n are built once.
std::span<const std::uint8_t> RsGenerator(int n);

// The n error-correction codewords of one block: the remainder of data(x) * x^n divided by the
// generator, highest power first. The first data codeword is the highest coefficient.
std::vector<std::uint8_t> RsEncodeBlock(std::span<const std::uint8_t> data, int n);
// The same into ec (ec.size() = n), without allocating.
void RsEncodeBlock(std::span<const std::uint8_t> data, std::span<std::uint8_t> ec);
