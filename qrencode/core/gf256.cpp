/*
 * Looks up powers, logarithms, inverses and quotients in the constant tables.
 */
#include "qrencode/core/gf256.h"

std::uint8_t GfPower(int power)
{
    return GfTableValues.exp[power % 255];
}

int GfLog(std::uint8_t a)
{
    return GfTableValues.log[a];
}

std::uint8_t GfInverse(std::uint8_t a)
{
    return GfTableValues.exp[255 - GfTableValues.log[a]];
}

std::uint8_t GfDivide(std::uint8_t a, std::uint8_t b)
{
    if (a == 0)
        return 0;
    // Adding 255 keeps the index from going negative: logs 3 and 10 give 248.
    return GfTableValues.exp[GfTableValues.log[a] + 255 - GfTableValues.log[b]];
}
