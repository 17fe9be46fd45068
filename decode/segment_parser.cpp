#include "decode/segment_parser.h"

namespace {

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t remaining() const { return bytes_.size() * 8 - position_; }
    // The next `bits` bits (at most 24), most significant first; callers check remaining().
    unsigned Read(int bits)
    {
        unsigned value = 0;
        for (int i = 0; i < bits; ++i) {
            const std::uint8_t byte = bytes_[position_ / 8];
            value = (value << 1) | ((byte >> (7 - position_ % 8)) & 1u);
            ++position_;
        }
        return value;
    }
    bool Take(int bits, unsigned& value)
    {
        if (remaining() < std::size_t(bits))
            return false;
        value = Read(bits);
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

enum Mode : unsigned {
    ModeTerminator = 0x0,
    ModeNumeric = 0x1,
    ModeAlphanumeric = 0x2,
    ModeStructuredAppend = 0x3,
    ModeByte = 0x4,
    ModeFnc1First = 0x5,
    ModeEci = 0x7,
    ModeKanji = 0x8,
    ModeFnc1Second = 0x9,
    ModeHanzi = 0xD,
};

// Character count indicator widths per version class (1-9, 10-26, 27-40).
int CountBits(unsigned mode, int version)
{
    static constexpr int numeric[] = {10, 12, 14};
    static constexpr int alphanumeric[] = {9, 11, 13};
    static constexpr int byte[] = {8, 16, 16};
    static constexpr int doubleByte[] = {8, 10, 12}; // Kanji and Hanzi
    const int cls = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    switch (mode) {
    case ModeNumeric:
        return numeric[cls];
    case ModeAlphanumeric:
        return alphanumeric[cls];
    case ModeByte:
        return byte[cls];
    default:
        return doubleByte[cls];
    }
}

constexpr char kAlphanumeric[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
constexpr char kGroupSeparator = 0x1D;

bool ReadNumeric(BitReader& in, unsigned count, std::string& out)
{
    while (count > 0) {
        const int digits = count >= 3 ? 3 : int(count);
        const int bits = digits == 3 ? 10 : digits == 2 ? 7 : 4;
        const unsigned limit = digits == 3 ? 1000 : digits == 2 ? 100 : 10;
        unsigned value;
        if (!in.Take(bits, value) || value >= limit)
            return false;
        char text[3];
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[i] = char('0' + value % 10);
        out.append(text, std::size_t(digits));
        count -= unsigned(digits);
    }
    return true;
}

bool ReadAlphanumeric(BitReader& in, unsigned count, bool fnc1, std::string& out)
{
    std::string segment;
    while (count > 0) {
        unsigned value;
        if (count >= 2) {
            if (!in.Take(11, value) || value >= 45 * 45)
                return false;
            segment += kAlphanumeric[value / 45];
            segment += kAlphanumeric[value % 45];
            count -= 2;
        } else {
            if (!in.Take(6, value) || value >= 45)
                return false;
            segment += kAlphanumeric[value];
            count = 0;
        }
    }
    if (!fnc1) {
        out += segment;
        return true;
    }
    // Under FNC1 a single "%" stands for the group separator and "%%" for a "%".
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            out += segment[i];
        } else if (i + 1 < segment.size() && segment[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += kGroupSeparator;
        }
    }
    return true;
}

bool ReadBytes(BitReader& in, unsigned count, std::string& out)
{
    if (in.remaining() < std::size_t(count) * 8)
        return false;
    for (unsigned i = 0; i < count; ++i)
        out += char(in.Read(8));
    return true;
}

// 13-bit values as two-byte Shift JIS codes.
bool ReadKanji(BitReader& in, unsigned count, std::string& out)
{
    if (in.remaining() < std::size_t(count) * 13)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned v = in.Read(13);
        unsigned code = ((v / 0xC0) << 8) | (v % 0xC0);
        code += code < 0x1F00 ? 0x8140 : 0xC140;
        out += char(code >> 8);
        out += char(code & 0xFF);
    }
    return true;
}

// 13-bit values as two-byte GB 2312 codes.
bool ReadHanzi(BitReader& in, unsigned count, std::string& out)
{
    if (in.remaining() < std::size_t(count) * 13)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned v = in.Read(13);
        // A remainder of 95 would give a second byte of 0x100: no byte, no GB 2312 code.
        if (v % 96 == 95)
            return false;
        const unsigned high = v / 96;
        out += char(high < 10 ? high + 0xA1 : high + 0xA6);
        out += char(v % 96 + 0xA1);
    }
    return true;
}

// The designator is 1, 2 or 3 bytes long, told by its leading bits (0, 10, 110), which leave
// 7, 14 or 21 bits of value. It changes no bytes.
bool ReadEciDesignator(BitReader& in, unsigned& value)
{
    unsigned first;
    if (!in.Take(8, first))
        return false;
    unsigned rest;
    if ((first & 0x80) == 0) {
        value = first;
        return true;
    }
    if ((first & 0xC0) == 0x80 && in.Take(8, rest)) {
        value = ((first & 0x3F) << 8) | rest;
        return true;
    }
    if ((first & 0xE0) == 0xC0 && in.Take(16, rest)) {
        value = ((first & 0x1F) << 16) | rest;
        return true;
    }
    return false;
}

// Application indicator of FNC1 in second position: 0..99 as two digits, letters as one
// character (value - 100).
bool ApplicationIndicator(unsigned value, std::string& out)
{
    if (value <= 99) {
        out = {char('0' + value / 10), char('0' + value % 10)};
        return true;
    }
    if ((value >= 165 && value <= 190) || (value >= 197 && value <= 222)) {
        out = std::string(1, char(value - 100));
        return true;
    }
    return false;
}

// What the segments read so far leave for the ones after them.
struct SegmentState {
    bool fnc1 = false;     // FNC1 seen: '%' in alphanumeric segments means GS
    std::string indicator; // FNC1-in-second-position application indicator
    std::string data;
};

// Reads the character count of a counted mode. Other modes have none; they read nothing here.
bool ReadCount(BitReader& in, unsigned mode, int version, unsigned& count)
{
    switch (mode) {
    case ModeNumeric:
    case ModeAlphanumeric:
    case ModeByte:
    case ModeKanji:
        return in.Take(CountBits(mode, version), count);
    default:
        count = 0;
        return true;
    }
}

// Reads the segment that follows a mode indicator. False for an unknown mode or a segment the
// remaining bits cannot hold.
bool ReadSegment(BitReader& in, unsigned mode, int version, SegmentState& state,
                 ParsedSymbolData& out)
{
    unsigned count = 0;
    if (!ReadCount(in, mode, version, count))
        return false;
    switch (mode) {
    case ModeNumeric:
        return ReadNumeric(in, count, state.data);
    case ModeAlphanumeric:
        return ReadAlphanumeric(in, count, state.fnc1, state.data);
    case ModeByte:
        return ReadBytes(in, count, state.data);
    case ModeKanji:
        out.doubleByteText = out.kanjiText = true;
        return ReadKanji(in, count, state.data);
    case ModeHanzi: {
        unsigned subset; // GB 2312 is the only subset in use; the value is not checked
        out.doubleByteText = out.hanziText = true;
        return in.Take(4, subset) && in.Take(CountBits(mode, version), count) &&
               ReadHanzi(in, count, state.data);
    }
    case ModeEci: {
        unsigned value;
        if (!ReadEciDesignator(in, value))
            return false;
        if (out.eci < 0)
            out.eci = int(value);
        if (!out.eciSwitches.empty() && out.eciSwitches.back().offset == state.data.size())
            out.eciSwitches.back().eci = int(value);
        else
            out.eciSwitches.push_back({state.data.size(), int(value)});
        return true;
    }
    case ModeFnc1First:
        state.fnc1 = true;
        return true;
    case ModeFnc1Second: {
        unsigned value;
        state.fnc1 = true;
        return in.Take(8, value) && ApplicationIndicator(value, state.indicator);
    }
    case ModeStructuredAppend: {
        unsigned index, total, parity;
        if (!in.Take(4, index) || !in.Take(4, total) || !in.Take(8, parity))
            return false;
        out.group = {true, int(index), int(total) + 1, int(parity)};
        return out.group.index < out.group.count;
    }
    default:
        return false;
    }
}

} // namespace

bool ParseSegments(std::span<const std::uint8_t> dataCodewords, int version, ParsedSymbolData& out)
{
    out = {};
    if (version < 1 || version > 40)
        return false;
    BitReader in(dataCodewords);
    SegmentState state;
    // Fewer than four bits left mean the terminator was cut short at the end of the capacity.
    while (in.remaining() >= 4) {
        const unsigned mode = in.Read(4);
        if (mode == ModeTerminator)
            break;
        if (!ReadSegment(in, mode, version, state, out))
            return false;
    }
    out.bytes = state.indicator + state.data;
    // The application indicator goes in front of the data the designators were counted in.
    for (auto& change : out.eciSwitches)
        change.offset += state.indicator.size();
    return true;
}
