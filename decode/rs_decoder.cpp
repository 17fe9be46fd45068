#include "decode/rs_decoder.h"

#include <array>

#include "qrencode/core/gf256.h"

namespace {

constexpr int kMaxEc = 30; // most error-correction codewords in any one QR block

// Value of the polynomial poly (lowest coefficient first, `terms` of them) at x.
std::uint8_t EvaluateLowFirst(const std::uint8_t* poly, int terms, std::uint8_t x)
{
    std::uint8_t value = 0;
    for (int i = terms - 1; i >= 0; --i)
        value = GfMultiply(value, x) ^ poly[i];
    return value;
}

// Syndromes S_j = r(2^j); true when all are zero.
bool Syndromes(std::span<const std::uint8_t> block, int ecCount, std::uint8_t* out)
{
    bool clean = true;
    for (int j = 0; j < ecCount; ++j) {
        const std::uint8_t root = GfPower(j);
        std::uint8_t s = 0;
        for (std::uint8_t c : block)
            s = GfMultiply(s, root) ^ c;
        out[j] = s;
        clean = clean && s == 0;
    }
    return clean;
}

using GfValues = std::array<std::uint8_t, kMaxEc>;    // one per error-correction codeword at most
using Locator = std::array<std::uint8_t, kMaxEc + 1>; // lowest coefficient first

// Berlekamp-Massey: the error locator lambda from the syndromes. Returns the number of errors
// it locates (the locator's degree).
int ErrorLocator(const GfValues& syndromes, int ecCount, Locator& lambda)
{
    Locator previous{}, scratch{};
    lambda = {};
    lambda[0] = previous[0] = 1;
    int errors = 0, shift = 1;
    std::uint8_t previousDiscrepancy = 1;
    for (int step = 0; step < ecCount; ++step) {
        std::uint8_t d = syndromes[std::size_t(step)];
        for (int i = 1; i <= errors; ++i)
            d ^= GfMultiply(lambda[std::size_t(i)], syndromes[std::size_t(step - i)]);
        if (d == 0) {
            ++shift;
            continue;
        }
        const std::uint8_t factor = GfDivide(d, previousDiscrepancy);
        scratch = lambda;
        for (int i = 0; i + shift <= kMaxEc; ++i)
            lambda[std::size_t(i + shift)] ^= GfMultiply(factor, previous[std::size_t(i)]);
        if (2 * errors <= step) {
            errors = step + 1 - errors;
            previous = scratch;
            previousDiscrepancy = d;
            shift = 1;
        } else {
            ++shift;
        }
    }
    return errors;
}

// Chien search: codeword k carries power n-1-k; an error there makes lambda(2^-(n-1-k)) zero.
// True when exactly `errors` positions are found (fewer or more means the locator is wrong).
bool ErrorPositions(const Locator& lambda, int errors, int n, std::array<int, kMaxEc>& positions)
{
    int found = 0;
    for (int k = 0; k < n; ++k) {
        const int power = n - 1 - k;
        const std::uint8_t inverse = GfPower((255 - power) % 255);
        if (EvaluateLowFirst(lambda.data(), errors + 1, inverse) == 0) {
            if (found == errors)
                return false;
            positions[std::size_t(found++)] = k;
        }
    }
    return found == errors;
}

// Forney: omega = S(x) lambda(x) mod x^ec; the error value at X is
// X * omega(X^-1) / lambda'(X^-1). Fills values[e] for positions[e]; false when a derivative
// vanishes (no consistent correction).
bool ErrorValues(const GfValues& syndromes, int ecCount, const Locator& lambda, int errors, int n,
                 const std::array<int, kMaxEc>& positions, GfValues& values)
{
    GfValues omega{};
    for (int i = 0; i < ecCount; ++i) {
        std::uint8_t v = 0;
        for (int j = 0; j <= i && j <= errors; ++j)
            v ^= GfMultiply(lambda[std::size_t(j)], syndromes[std::size_t(i - j)]);
        omega[std::size_t(i)] = v;
    }
    for (int e = 0; e < errors; ++e) {
        const int power = n - 1 - positions[std::size_t(e)];
        const std::uint8_t x = GfPower(power);
        const std::uint8_t xInverse = GfPower((255 - power) % 255);
        std::uint8_t derivative = 0;
        for (int i = 1; i <= errors; i += 2)
            derivative ^= GfMultiply(lambda[std::size_t(i)], GfPower((i - 1) * GfLog(xInverse)));
        if (derivative == 0)
            return false;
        values[std::size_t(e)] =
            GfMultiply(x, GfDivide(EvaluateLowFirst(omega.data(), ecCount, xInverse), derivative));
    }
    return true;
}

} // namespace

int RsCorrectBlock(std::span<std::uint8_t> block, int ecCount)
{
    const int n = int(block.size());
    if (ecCount <= 0 || ecCount > kMaxEc || n > 255 || n <= ecCount)
        return -1;

    GfValues syndromes{};
    if (Syndromes(block, ecCount, syndromes.data()))
        return 0;
    Locator lambda{};
    const int errors = ErrorLocator(syndromes, ecCount, lambda);
    if (errors == 0 || 2 * errors > ecCount)
        return -1;
    std::array<int, kMaxEc> positions{};
    if (!ErrorPositions(lambda, errors, n, positions))
        return -1;
    GfValues values{};
    if (!ErrorValues(syndromes, ecCount, lambda, errors, n, positions, values))
        return -1;

    GfValues original{};
    for (int e = 0; e < errors; ++e) {
        std::uint8_t& codeword = block[std::size_t(positions[std::size_t(e)])];
        original[std::size_t(e)] = codeword;
        codeword ^= values[std::size_t(e)];
    }
    // A pattern beyond the code's reach can still yield a "correction"; only a codeword that
    // then checks clean is accepted.
    GfValues check{};
    if (!Syndromes(block, ecCount, check.data())) {
        for (int e = 0; e < errors; ++e)
            block[std::size_t(positions[std::size_t(e)])] = original[std::size_t(e)];
        return -1;
    }
    return errors;
}
