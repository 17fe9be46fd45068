#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Arithmetic in GF(256) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1 (0x11D) and the
// primitive element 2, and Reed-Solomon encoding of QR Code blocks. The tables are constant and
// built once, so every function may be called from any thread.

inline constexpr unsigned GfPolynomial = 0x11D;

// exp[i] = 2^i for i in 0..509 (doubled so that log a + log b needs no reduction);
// log[a] for a in 1..255, log[0] unused.
struct GfTables {
    std::uint8_t exp[512];
    std::uint8_t log[256];
};
const GfTables& Gf();

inline std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b)
{
    if (a == 0 || b == 0)
        return 0;
    const GfTables& t = Gf();
    return t.exp[t.log[a] + t.log[b]];
}
// 2^power for any power >= 0.
std::uint8_t GfPower(int power);
// Discrete logarithm of a non-zero element, 0..254.
int GfLog(std::uint8_t a);
// Multiplicative inverse of a non-zero element.
std::uint8_t GfInverse(std::uint8_t a);
// a / b for a non-zero b.
std::uint8_t GfDivide(std::uint8_t a, std::uint8_t b);

// Generator polynomial of n error-correction codewords, the product of (x - 2^i) for i in
// 0..n-1, as n + 1 coefficients from the highest power (always 1) down to the constant term.
// n is 1..68; the vectors for all n are built once.
std::span<const std::uint8_t> RsGenerator(int n);

// The n error-correction codewords of one block: the remainder of data(x) * x^n divided by the
// generator, highest power first. The first data codeword is the highest coefficient.
std::vector<std::uint8_t> RsEncodeBlock(std::span<const std::uint8_t> data, int n);
// The same into ec (ec.size() = n), without allocating.
void RsEncodeBlock(std::span<const std::uint8_t> data, std::span<std::uint8_t> ec);
