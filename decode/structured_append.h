#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "decode/symbol_reader.h"

// Structured append: the members of a group are found as separate symbols; a complete group
// becomes one record, its members' data joined in sequence order, and an incomplete group gives
// none.

struct JoinedSymbol {
    std::string bytes;
    int version = 0;              // 1..40; 0 for a joined group
    std::optional<EcLevel> level; // none for a joined group
    PointF centre;                // of the symbol, or of the group's first member found
    std::array<PointF, 4> quad;   // its outer corners, as ReadSymbol::quad
    int eci = -1; // first ECI designator in the data, in sequence order for a group; -1: none
    std::vector<ParsedSymbolData::EciSwitch> eciSwitches; // every one, offsets in bytes
    bool kanjiText = false;                               // holds Kanji-mode segments
    bool hanziText = false;                               // holds Hanzi-mode segments
};

// Symbols in the order found; a joined group takes the place of its first member found.
// Members belong together when they agree on group size and parity byte. A group is joined
// when every member is there, whatever its parity byte says: generators differ on what the
// parity covers. The parity tells groups apart: where the picture holds another group of as
// many members, a group is joined only when the XOR of its joined data equals its parity byte
// (never checked for Kanji and Hanzi text), since a member of the other group may fill a gap.
// When two groups share size and parity (an index held by members with different data)
// neither is joined: the members cannot be told apart. The same member seen twice counts once.
std::vector<JoinedSymbol> JoinStructuredAppend(const std::vector<ReadSymbol>& symbols);
