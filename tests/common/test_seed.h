#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>

// The seed of a random test: QRTOOL_TEST_SEED when set (to replay a failure), else the test's
// fixed default. Printed either way, so that any run can be repeated.
inline std::uint32_t TestSeed(const char* testName, std::uint32_t fallback)
{
    std::uint32_t seed = fallback;
    if (const char* text = std::getenv("QRTOOL_TEST_SEED"))
        seed = std::uint32_t(std::strtoul(text, nullptr, 10));
    std::cout << testName << ": seed " << seed << " (replay with QRTOOL_TEST_SEED=" << seed << ")"
              << std::endl;
    return seed;
}
