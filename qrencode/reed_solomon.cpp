#include "qrencode/reed_solomon.h"

#include <array>
#include <cstring>

namespace {

// Longest error-correction run of any block: 30 codewords; 68 leaves room for hand-made blocks.
constexpr int kMaxGeneratorDegree = 68;

constexpr const GfTables& kTables = GfTableValues;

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
            next[i] = prev[i] ^ GfMultiply(prev[i - 1], root);
        next[n] = GfMultiply(prev[n - 1], root);
    }
    return g;
}

constexpr Generators kGenerators = MakeGenerators();

} // namespace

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
