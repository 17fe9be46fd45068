#include "qrencode/reed_solomon.h"

#include <array>
#include <cstring>

namespace {

// Longest error-correction run of any block: 30 codewords; 68 leaves room for hand-made blocks.
constexpr int kMaxGeneratorDegree = 68;

constexpr GfTables MakeTables()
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

constexpr GfTables kTables = MakeTables();

constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b)
{
    return (a == 0 || b == 0) ? 0 : kTables.exp[kTables.log[a] + kTables.log[b]];
}

struct Generators {
    // poly[n] holds the n + 1 coefficients of the generator of degree n, highest first.
    std::array<std::array<std::uint8_t, kMaxGeneratorDegree + 1>, kMaxGeneratorDegree + 1> poly{};
};

constexpr Generators MakeGenerators()
{
    Generators g{};
    g.poly[0][0] = 1;
    for (int n = 1; n <= kMaxGeneratorDegree; ++n) {
        // Multiply the degree n - 1 generator by (x - 2^(n-1)); minus is plus in GF(2^8).
        const auto& prev = g.poly[n - 1];
        auto& next = g.poly[n];
        const std::uint8_t root = kTables.exp[n - 1];
        next[0] = 1;
        for (int i = 1; i < n; ++i)
            next[i] = prev[i] ^ Mul(prev[i - 1], root);
        next[n] = Mul(prev[n - 1], root);
    }
    return g;
}

constexpr Generators kGenerators = MakeGenerators();

} // namespace

const GfTables& Gf()
{
    return kTables;
}

std::uint8_t GfPower(int power)
{
    return kTables.exp[power % 255];
}

int GfLog(std::uint8_t a)
{
    return kTables.log[a];
}

std::uint8_t GfInverse(std::uint8_t a)
{
    return kTables.exp[255 - kTables.log[a]];
}

std::uint8_t GfDivide(std::uint8_t a, std::uint8_t b)
{
    if (a == 0)
        return 0;
    return kTables.exp[kTables.log[a] + 255 - kTables.log[b]];
}

std::span<const std::uint8_t> RsGenerator(int n)
{
    return {kGenerators.poly[n].data(), std::size_t(n) + 1};
}

void RsEncodeBlock(std::span<const std::uint8_t> data, std::span<std::uint8_t> ec)
{
    const int n = int(ec.size());
    if (n == 0)
        return;
    const std::uint8_t* g = kGenerators.poly[n].data();
    // Generator coefficients as logarithms, so each step costs one table lookup per register.
    std::array<std::uint8_t, kMaxGeneratorDegree + 1> gLog{};
    for (int i = 1; i <= n; ++i)
        gLog[i] = kTables.log[g[i]];
    std::uint8_t* reg = ec.data();
    std::memset(reg, 0, ec.size());
    for (std::uint8_t d : data) {
        const std::uint8_t f = d ^ reg[0];
        std::memmove(reg, reg + 1, std::size_t(n) - 1);
        reg[n - 1] = 0;
        if (f != 0) {
            const int fLog = kTables.log[f];
            for (int i = 0; i < n; ++i)
                if (g[i + 1] != 0)
                    reg[i] ^= kTables.exp[fLog + gLog[i + 1]];
        }
    }
}

std::vector<std::uint8_t> RsEncodeBlock(std::span<const std::uint8_t> data, int n)
{
    std::vector<std::uint8_t> ec(static_cast<std::size_t>(n));
    RsEncodeBlock(data, ec);
    return ec;
}
