#pragma once

#include <cstdint>

// Chooses the version and level that hold a bit estimate, from the caller's options.

struct VersionChoice {
    int version = 0;             // 1..40 on success
    int level = 0;               // 1..4 on success
    const char* error = nullptr; // null on success, else the failure text without "error: "
};

inline constexpr const char* QrTextTooLongForLevel =
    "Input too long for selected error correction level";
inline constexpr const char* QrTextTooLongForVersion = "Input too long for selected version";

// The smallest version holding the estimate at the starting level (levelOption 1..4, else L),
// or the requested version (versionOption 1..40) when it is not smaller; then the level raised
// to the highest one that the version still holds.
VersionChoice ChooseVersionAndLevel(std::int64_t estimateBits, int levelOption, int versionOption);
