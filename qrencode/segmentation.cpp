/*
 * Prepares input for encoding in three passes: bytes become character values, each value gets a
 * segment letter, and the letters are priced in bits. Letters and values run in parallel, so index
 * i means the same character in both, and the same input mode must be used for the first two
 * passes. Short runs are merged into a neighbouring mode because every new segment costs a header.
 */
#include "qrencode/segmentation.h"

#include <array>

namespace {

// Inverts the charset into a table by byte value; -1 marks bytes outside it, and the largest
// position, 44, fits in int8_t.
constexpr std::array<std::int8_t, 256> MakeAlphanumericIndex()
{
    std::array<std::int8_t, 256> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < AlphanumericCharset.size(); ++i)
        index[static_cast<unsigned char>(AlphanumericCharset[i])] = std::int8_t(i);
    return index;
}

constexpr std::array<std::int8_t, 256> kAlphanumericIndex = MakeAlphanumericIndex();

// Every maximal run of `from` shorter than minLength becomes `to`; only runs whose start
// passes `startsOk` (given the letter before the run, or 0 at position 0) are considered.
template <typename StartTest>
void DemoteShortRuns(std::string& letters, char from, char to, std::size_t minLength,
                     StartTest startsOk)
{
    const std::size_t count = letters.size();
    std::size_t i = 0;
    while (i < count) {
        if (letters[i] != from) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < count && letters[end] == from)
            ++end;
        const char before = i == 0 ? '\0' : letters[i - 1];
        if (end - i < minLength && startsOk(before))
            for (std::size_t k = i; k < end; ++k)
                letters[k] = to;
        // Continues behind the whole run, so each run is judged once, at its full length.
        i = end;
    }
}

} // namespace

int AlphanumericIndex(unsigned value)
{
    return value < 256 ? kAlphanumericIndex[value] : -1;
}

// A single-byte value has lead 0 and fails. 0xB0A1 passes, while 0xABA1 falls in the gap between
// the two lead ranges.
bool IsHanziValue(unsigned value)
{
    const unsigned lead = value >> 8;
    const unsigned trail = value & 0xFF;
    const bool leadOk = (lead >= 0xA1 && lead <= 0xAA) || (lead >= 0xB0 && lead <= 0xFA);
    return leadOk && trail >= 0xA1 && trail <= 0xFE;
}

std::vector<std::uint16_t> MakeCharacterValues(const unsigned char* bytes, std::size_t length,
                                               int inputMode)
{
    std::vector<std::uint16_t> values;
    values.reserve(length);
    if (inputMode != 5) {
        values.assign(bytes, bytes + length);
        return values;
    }
    std::size_t i = 0;
    while (i < length) {
        const unsigned char b = bytes[i];
        // The second byte is taken without checking its range; the bound keeps a final lead byte
        // from reading past the input.
        if (b >= 0x80 && i + 1 < length) {
            values.push_back(std::uint16_t(b << 8 | bytes[i + 1]));
            i += 2;
        } else {
            values.push_back(b);
            ++i;
        }
    }
    return values;
}

std::string AssignSegments(std::span<const std::uint16_t> values, int inputMode)
{
    std::string letters(values.size(), 'B');
    for (std::size_t i = 0; i < values.size(); ++i) {
        const unsigned v = values[i];
        // Double-byte values must be caught first, since the table below has only 256 entries.
        if (v > 0xFF)
            letters[i] = (inputMode == 5 && IsHanziValue(v)) ? 'G' : 'B';
        else if (v >= '0' && v <= '9')
            letters[i] = 'N';
        else if (kAlphanumericIndex[v] >= 0)
            letters[i] = 'A';
    }
    auto anywhere = [](char) { return true; };
    // The order matters: in "AB12CD" the digits become 'A' first, giving one run of six that
    // survives the next rule. Five lone digits go from 'N' to 'A' and then to 'B'.
    DemoteShortRuns(letters, 'N', 'A', 6, anywhere);
    DemoteShortRuns(letters, 'A', 'B', 6, anywhere);
    // By EstimateBits' figures, seven Hanzi cost 20 + 91 = 111 bits in their own segment against
    // 112 as bytes; six would cost 98 against 96.
    DemoteShortRuns(letters, 'G', 'B', 7, [](char before) { return before == 'B'; });
    return letters;
}

std::int64_t EstimateBits(std::string_view letters, std::span<const std::uint16_t> values)
{
    std::int64_t total = 0;
    char current = '\0';
    int digits = 0;
    int pairs = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char letter = letters[i];
        // The initial zero matches no letter, so the first character also pays for a segment
        // header: a 4-bit mode indicator plus a count of 14 bits for 'N', 13 for 'A' or 16 for
        // 'B'.
        if (letter != current) {
            current = letter;
            switch (letter) {
            case 'N':
                total += 18;
                digits = 0;
                break;
            case 'A':
                total += 17;
                pairs = 0;
                break;
            default:
                total += 20;
                break; // 'B' and 'G'
            }
        }
        switch (letter) {
        case 'N':
            // Digits add 4, 3 and 3 bits in turn, so the total is exact after each one: eight
            // digits cost 10 + 10 + 7 = 27.
            ++digits;
            if (digits % 3 == 0) {
                total += 3;
                digits = 0;
            } else {
                total += (digits % 2 == 0) ? 3 : 4;
            }
            break;
        case 'A':
            // Characters add 6 and 5 bits in turn, 11 per pair, so five cost 28.
            ++pairs;
            if (pairs % 2 == 0) {
                total += 5;
                pairs = 0;
            } else {
                total += 6;
            }
            break;
        case 'G':
            total += 13;
            break;
        default:
            // Double-byte values left in byte mode, including demoted Hanzi, are written as two
            // bytes.
            total += values[i] > 0xFF ? 16 : 8;
            break;
        }
    }
    return total;
}
