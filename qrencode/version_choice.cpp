/*
 * Fixes the version at the starting level first, then spends leftover room on a higher level
 * without enlarging the symbol. The test against version 40 must precede the search loop, which
 * has no other bound. At 100 bits from L, version 1 ends at level 3: it holds 104 bits there, 72
 * at level 4.
 */
#include "qrencode/version_choice.h"

#include "qrencode/core/qr_tables.h"

namespace {

std::int64_t CapacityBits(int level, int version)
{
    return 8 * std::int64_t(DataCodewords(level, version));
}

} // namespace

VersionChoice ChooseVersionAndLevel(std::int64_t estimateBits, int levelOption, int versionOption)
{
    VersionChoice choice;
    const int start = IsQrLevel(levelOption) ? levelOption : 1; // L
    if (estimateBits > CapacityBits(start, QrMaxVersion)) {
        choice.error = QrTextTooLongForLevel;
        return choice;
    }
    int automatic = QrMinVersion;
    while (CapacityBits(start, automatic) < estimateBits)
        ++automatic;

    int version = automatic;
    if (IsQrVersion(versionOption)) {
        if (versionOption < automatic) {
            choice.error = QrTextTooLongForVersion;
            return choice;
        }
        version = versionOption;
    }

    int level = start;
    for (int higher = start + 1; IsQrLevel(higher); ++higher)
        if (estimateBits <= CapacityBits(higher, version))
            level = higher;
    choice.version = version;
    choice.level = level;
    return choice;
}
