// The field of the Reed-Solomon codes, checked against plain carry-less multiplication.
#include <gtest/gtest.h>

#include "qrencode/core/gf256.h"

namespace {

// Carry-less multiplication reduced by 0x11D, bit by bit: an independent reference for the
// table-driven field.
std::uint8_t SlowMultiply(std::uint8_t a, std::uint8_t b)
{
    unsigned product = 0;
    for (int i = 0; i < 8; ++i)
        if (b >> i & 1)
            product ^= unsigned(a) << i;
    for (int bit = 15; bit >= 8; --bit)
        if (product >> bit & 1)
            product ^= 0x11Du << (bit - 8);
    return std::uint8_t(product);
}

TEST(GaloisField, TablesAgreeWithCarrylessMultiplication)
{
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(GfMultiply(std::uint8_t(a), std::uint8_t(b)),
                      SlowMultiply(std::uint8_t(a), std::uint8_t(b)))
                << a << " * " << b;
    for (int a = 1; a < 256; ++a) {
        EXPECT_EQ(GfPower(GfLog(std::uint8_t(a))), a);
        EXPECT_EQ(SlowMultiply(std::uint8_t(a), GfInverse(std::uint8_t(a))), 1);
        EXPECT_EQ(GfDivide(SlowMultiply(std::uint8_t(a), 29), 29), a);
    }
    EXPECT_EQ(GfPower(0), 1);
    EXPECT_EQ(GfPower(8), 0x1D); // 2^8 reduced by the field polynomial
    EXPECT_EQ(GfPower(255), 1);
}

} // namespace
