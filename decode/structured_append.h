#pragma once

#include <string>
#include <vector>

#include "decode/symbol_reader.h"

// Structured append: the members of a group are found as separate symbols; a complete group
// becomes one record, its members' data joined in sequence order, and an incomplete group gives
// none.

struct JoinedSymbol {
    std::string bytes;
    int version = 0; // 1..40; 0 for a joined group
    int level = 0;   // 1 = L .. 4 = H; 0 for a joined group
};

// Symbols in the order found; a joined group takes the place of its first member found.
// Members belong together when they agree on group size and parity. A group is joined only
// when every member is there and the XOR of the joined data equals the parity byte (not
// checked for Kanji and Hanzi text). When two groups share size and parity (an index held by
// members with different data) neither is joined: the members cannot be told apart. The same
// member seen twice counts once.
std::vector<JoinedSymbol> JoinStructuredAppend(const std::vector<ReadSymbol>& symbols);
