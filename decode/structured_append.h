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
// Members belong together when they agree on group size and parity; a second member with an
// index already seen is ignored.
std::vector<JoinedSymbol> JoinStructuredAppend(const std::vector<ReadSymbol>& symbols);
