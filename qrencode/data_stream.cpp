/*
 * Turns lettered values into the data codewords of a symbol. WriteDataCodewords groups equal
 * neighbouring letters into segments, WriteSegment writes each one's header and packs its
 * characters, and everything passes through BitStream::Append, which keeps the bit position. The
 * order of the appends is the order of the bits in the symbol. The count indicator's width depends
 * on the version, so the same segments can need more bits in a larger version.
 */
#include "qrencode/data_stream.h"

#include "qrencode/core/qr_tables.h"
#include "qrencode/segmentation.h"

void BitStream::Append(std::uint32_t value, int bits)
{
    // Fill the current byte from the most significant end, a byte's worth at a time.
    int remaining = bits;
    // With 4 bits used, appending the value 5 in 8 bits first puts its high half 0000 into the
    // open byte, then 0101 at the top of a new one. As take is at least 1, the shift stays below
    // 32 even for 32-bit values.
    while (remaining > 0) {
        const int used = int(bitLength_ & 7);
        if (used == 0)
            bytes_.push_back(0);
        const int room = 8 - used;
        const int take = remaining < room ? remaining : room;
        const std::uint32_t chunk = (value >> (remaining - take)) & ((1u << take) - 1);
        bytes_.back() |= std::uint8_t(chunk << (room - take));
        bitLength_ += std::size_t(take);
        remaining -= take;
    }
}

// Numbers the rows without the gap between lead bytes 0xAA and 0xB0: 0xAA gives row 9 and 0xB0 row
// 10. So 0xB0A1 becomes 10 x 96 + 0 = 960.
unsigned HanziValue(unsigned value)
{
    const int lead = int(value >> 8);
    const int trail = int(value & 0xFF);
    const int row = lead < 0xB0 ? lead - 0xA1 : lead - 0xA6;
    return unsigned(row * 0x60 + (trail - 0xA1)) & 0x1FFF;
}

int CountIndicatorBits(char letter, int version)
{
    const int cls = VersionClass(version) - 1;
    static constexpr int kNumeric[3] = {10, 12, 14};
    static constexpr int kAlphanumeric[3] = {9, 11, 13};
    static constexpr int kByte[3] = {8, 16, 16};
    static constexpr int kHanzi[3] = {8, 10, 12};
    switch (letter) {
    case 'N':
        return kNumeric[cls];
    case 'A':
        return kAlphanumeric[cls];
    case 'G':
        return kHanzi[cls];
    // 'B' and any other letter count as byte mode, as in WriteSegment.
    default:
        return kByte[cls];
    }
}

namespace {

void WriteNumeric(BitStream& bits, std::span<const std::uint16_t> digits)
{
    // Three digits take 10 bits, a remaining pair 7 and a single one 4: "12345" is written as 123
    // in 10 bits and 45 in 7.
    std::size_t i = 0;
    for (; i + 3 <= digits.size(); i += 3)
        bits.Append((digits[i] - '0') * 100 + (digits[i + 1] - '0') * 10 + (digits[i + 2] - '0'),
                    10);
    if (digits.size() - i == 2)
        bits.Append((digits[i] - '0') * 10 + (digits[i + 1] - '0'), 7);
    else if (digits.size() - i == 1)
        bits.Append(digits[i] - '0', 4);
}

void WriteAlphanumeric(BitStream& bits, std::span<const std::uint16_t> chars)
{
    std::size_t i = 0;
    // Indices run from 0 to 44, so the largest pair, 45 x 44 + 44 = 2024, fits into 11 bits.
    for (; i + 2 <= chars.size(); i += 2)
        bits.Append(45 * AlphanumericIndex(chars[i]) + AlphanumericIndex(chars[i + 1]), 11);
    if (i < chars.size())
        bits.Append(AlphanumericIndex(chars[i]), 6);
}

void WriteSegment(BitStream& bits, char letter, std::span<const std::uint16_t> values, int version)
{
    const int countBits = CountIndicatorBits(letter, version);
    switch (letter) {
    case 'N':
        bits.Append(0b0001, 4);
        bits.Append(std::uint32_t(values.size()), countBits);
        WriteNumeric(bits, values);
        break;
    case 'A':
        bits.Append(0b0010, 4);
        bits.Append(std::uint32_t(values.size()), countBits);
        WriteAlphanumeric(bits, values);
        break;
    case 'G':
        bits.Append(0b1101, 4);
        bits.Append(0b0001, 4); // GB 2312 subset
        bits.Append(std::uint32_t(values.size()), countBits);
        for (std::uint16_t v : values)
            bits.Append(HanziValue(v), 13);
        break;
    default: {
        // Byte mode counts bytes, not values: a value above 0xFF is written as two bytes, high
        // byte first. The values 0x41 and 0xB0A1 give a count of 3. The test here must match the
        // one in the writing loop.
        std::uint32_t byteCount = 0;
        for (std::uint16_t v : values)
            byteCount += v > 0xFF ? 2 : 1;
        bits.Append(0b0100, 4);
        bits.Append(byteCount, countBits);
        for (std::uint16_t v : values)
            bits.Append(v, v > 0xFF ? 16 : 8);
        break;
    }
    }
}

} // namespace

std::vector<std::uint8_t> WriteDataCodewords(std::string_view letters,
                                             std::span<const std::uint16_t> values, int version,
                                             int level, int eci)
{
    const std::size_t capacity = std::size_t(DataCodewords(level, version));
    BitStream bits;
    bits.Reserve(capacity * 8 + 16);
    if (eci >= 0) {
        bits.Append(0x7, 4); // ECI mode
        bits.Append(std::uint32_t(eci) & 0x7F, 8);
    }
    std::size_t start = 0;
    while (start < letters.size()) {
        // Letter i belongs to value i, so a run of equal letters selects the same range of values.
        std::size_t end = start;
        while (end < letters.size() && letters[end] == letters[start])
            ++end;
        WriteSegment(bits, letters[start], values.subspan(start, end - start), version);
        start = end;
    }
    bits.Append(0, 4); // terminator; Bytes() pads the last codeword with zero bits
    std::vector<std::uint8_t> codewords = bits.Bytes();
    // A full symbol has no room for the terminator: 152 data bits in version 1-L make 20 bytes
    // with it, and the resize drops the last, which holds only zeros.
    codewords.resize(capacity, 0);
    // Starts at the length before the resize, so padding follows the last written byte and begins
    // with 0xEC whatever that position is.
    for (std::size_t i = bits.Bytes().size(), k = 0; i < capacity; ++i, ++k)
        codewords[i] = (k % 2 == 0) ? 0xEC : 0x11;
    return codewords;
}
