#pragma once

#include <cstdlib>
#include <iostream>
#include <string>

// Seed of a random test: QRTOOL_TEST_SEED when set (to replay a run), else the fixed default.
// Printed either way.
inline unsigned TestSeed(const char* testName, unsigned fallback)
{
    unsigned seed = fallback;
    if (const char* text = std::getenv("QRTOOL_TEST_SEED"))
        seed = unsigned(std::strtoul(text, nullptr, 10));
    std::cout << testName << ": seed " << seed << " (replay with QRTOOL_TEST_SEED=" << seed
              << ")\n";
    return seed;
}
