#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Turns the input bytes into character values, letters every character with the segment mode it
// will be written in, and estimates the data bits from above.
//
// Segment letters: 'N' numeric, 'A' alphanumeric, 'B' byte, 'G' GB 2312 Hanzi.
// A character value is a byte (0..255) or, in input mode 5, lead byte x 256 + trail byte.

// The 45 characters of the alphanumeric mode, in the order of their values.
inline constexpr std::string_view AlphanumericCharset =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

// Position of a byte in AlphanumericCharset, or -1.
int AlphanumericIndex(unsigned value);

// Whether a double-byte value lies in the GB 2312 ranges of the Hanzi mode (lead 0xA1..0xAA or
// 0xB0..0xFA, trail 0xA1..0xFE). Other double-byte values are written as two bytes.
bool IsHanziValue(unsigned value);

// Character values of bytes[0..length). In input mode 5 a byte of 0x80 or more joins the byte
// after it; a lead byte in the last position stands alone as a single byte value. Every other
// input mode gives one value per byte.
std::vector<std::uint16_t> MakeCharacterValues(const unsigned char* bytes, std::size_t length,
                                               int inputMode);

// One segment letter per value, after the run rules: digit runs under 6 become 'A', then 'A'
// runs under 6 become 'B', then 'G' runs under 7 directly after a 'B' become 'B'. 'G' is given
// in input mode 5 only, and only to Hanzi values.
std::string AssignSegments(std::span<const std::uint16_t> values, int inputMode);

// Upper bound of the data bits that the segments take before the terminator, with the widest
// count indicators of every mode.
std::int64_t EstimateBits(std::string_view letters, std::span<const std::uint16_t> values);
