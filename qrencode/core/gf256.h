#pragma once

#include <cstdint>

// Arithmetic in GF(256) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1 (0x11D) and the
// primitive element 2: the field of QR Code's Reed-Solomon codes, for the encoder and the reader
// alike. The tables are constant, so every function may be called from any thread.

inline constexpr unsigned GfPolynomial = 0x11D;

// exp[i] = 2^i for i in 0..509 (doubled so that log a + log b needs no reduction);
// log[a] for a in 1..255, log[0] unused.
struct GfTables {
    std::uint8_t exp[512];
    std::uint8_t log[256];
};

constexpr GfTables MakeGfTables()
{
    GfTables t{};
    unsigned value = 1;
    for (int i = 0; i < 255; ++i) {
        t.exp[i] = std::uint8_t(value);
        t.exp[i + 255] = std::uint8_t(value);
        t.log[value] = std::uint8_t(i);
        value <<= 1;
        if (value & 0x100)
            value ^= GfPolynomial;
    }
    t.exp[510] = t.exp[0];
    t.exp[511] = t.exp[1];
    return t;
}

// Built at compile time, so constant expressions (the encoder's generator polynomials) can use it.
inline constexpr GfTables GfTableValues = MakeGfTables();

inline const GfTables& Gf()
{
    return GfTableValues;
}

constexpr std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b)
{
    if (a == 0 || b == 0)
        return 0;
    return GfTableValues.exp[GfTableValues.log[a] + GfTableValues.log[b]];
}
// 2^power for any power >= 0.
std::uint8_t GfPower(int power);
// Discrete logarithm of a non-zero element, 0..254.
int GfLog(std::uint8_t a);
// Multiplicative inverse of a non-zero element.
std::uint8_t GfInverse(std::uint8_t a);
// a / b for a non-zero b.
std::uint8_t GfDivide(std::uint8_t a, std::uint8_t b);
