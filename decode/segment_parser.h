#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Turns the corrected data codewords of a symbol into the bytes the engine returns: the
// segments' raw bytes, never converted to another character set.

struct StructuredAppendHeader {
    bool present = false;
    int index = 0;  // position of this symbol in its group, 0-based
    int count = 0;  // symbols in the group, 1..16
    int parity = 0; // 8-bit parity of the whole group's data
};

struct ParsedSymbolData {
    std::string bytes;
    StructuredAppendHeader group;
    // Holds Kanji or Hanzi characters: generators differ on which encoding of such text they
    // compute a group's parity over, so the parity cannot be checked against these bytes.
    bool doubleByteText = false;
    bool kanjiText = false; // which of the two it holds
    bool hanziText = false;
    // Value of the first ECI designator in the data (the character set its bytes are meant in),
    // -1 when there is none.
    int eci = -1;
    // Every ECI designator: the offset in bytes at which it takes effect, and its value. A
    // designator straight after another at the same offset replaces it.
    struct EciSwitch {
        std::size_t offset = 0;
        int eci = 0;
    };
    std::vector<EciSwitch> eciSwitches;
};

// Reads the segments of a version 1..40 symbol. Returns false when the symbol is unreadable:
// an unknown mode, an unreadable FNC1 application indicator, an invalid ECI designator,
// character values outside their mode, or a segment running past the data.
bool ParseSegments(std::span<const std::uint8_t> dataCodewords, int version, ParsedSymbolData& out);
