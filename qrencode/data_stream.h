#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Writes lettered segments into the data codewords of a symbol: mode and count indicators,
// character data, terminator, bit padding and the pad codewords 0xEC, 0x11.

// Bits appended most significant first, packed into bytes.
class BitStream {
public:
    // Appends the low `bits` bits of value (bits 0..32).
    void Append(std::uint32_t value, int bits);
    std::size_t BitLength() const { return bitLength_; }
    // The bytes so far; the last one is padded with zero bits.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    void Reserve(std::size_t bits) { bytes_.reserve((bits + 7) / 8); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bitLength_ = 0;
};

// 13-bit Hanzi-mode value of a GB 2312 double-byte value.
unsigned HanziValue(unsigned value);

// Count indicator width of a segment letter ('N', 'A', 'B', 'G') for a version 1..40.
int CountIndicatorBits(char letter, int version);

// Bits of an ECI header (mode indicator and a one-byte designator, values 0..127).
inline constexpr int kEciHeaderBits = 12;

// Exactly DataCodewords(level, version) codewords for the segments, headed by the ECI designator
// eci (0..127) unless it is negative; the version and level must hold them
// (ChooseVersionAndLevel).
std::vector<std::uint8_t> WriteDataCodewords(std::string_view letters,
                                             std::span<const std::uint16_t> values, int version,
                                             int level, int eci = -1);
