/*
 * Turns the bytes of a decoded symbol into text, the name of the encoding used and a flag telling
 * whether the text can be shown. A fixed reading decodes all bytes in one set and ignores the
 * hints. The automatic reading cuts the data at its ECI switches, tries the set each designator
 * names and otherwise guesses from the bytes and the symbol's text modes. Text that is not
 * readable is shown as hex instead.
 */
#include "pages/decode/core/symbol_text.h"

#include "platform/gbk.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

// Character sets by ECI designator value, as readers and generators assign them. 0 and 2 are
// the older designators of code page 437, 1 the older one of ISO-8859-1. GB 2312 (29) and
// GBK (31) are read as GB 18030, which holds both.
struct EciEntry {
    int eci;
    const char* name;
};
// Values without an entry, such as 14 and 19, name no set and lead to a guess. The names serve
// both to open the decoder and as the reported encoding.
constexpr EciEntry kEciCharacterSets[] = {
    {0, "ibm437"},        {1, "iso-8859-1"},    {2, "ibm437"},        {3, "iso-8859-1"},
    {4, "iso-8859-2"},    {5, "iso-8859-3"},    {6, "iso-8859-4"},    {7, "iso-8859-5"},
    {8, "iso-8859-6"},    {9, "iso-8859-7"},    {10, "iso-8859-8"},   {11, "iso-8859-9"},
    {12, "iso-8859-10"},  {13, "iso-8859-11"},  {15, "iso-8859-13"},  {16, "iso-8859-14"},
    {17, "iso-8859-15"},  {18, "iso-8859-16"},  {20, "shift_jis"},    {21, "windows-1250"},
    {22, "windows-1251"}, {23, "windows-1252"}, {24, "windows-1256"}, {25, "utf-16be"},
    {26, "utf-8"},        {27, "us-ascii"},     {28, "big5"},         {29, "gb18030"},
    {30, "euc-kr"},       {31, "gb18030"},      {32, "gb18030"},      {33, "utf-16le"},
    {34, "utf-32be"},     {35, "utf-32le"},     {170, "us-ascii"},
};

struct Part {
    QString text;
    const char* encoding;
};

QString Decoded(QByteArrayView bytes, const char* encoding)
{
    // Lenient, unlike DecodeStrictly: invalid bytes become U+FFFD, which IsReadable then rejects.
    return QStringDecoder(encoding, QStringConverter::Flag::Stateless).decode(bytes);
}

// The text when the bytes are valid in the character set, else nothing.
std::optional<QString> DecodeStrictly(QByteArrayView bytes, const char* encoding)
{
    // Stateless makes a sequence cut off at the end an error, so a lone E4 is refused as UTF-8
    // rather than held back for more input.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // An invalid decoder means that the set is not available here; it is treated like bytes that
    // do not fit, so the caller goes on to its next choice.
    if (!decoder.isValid() || decoder.hasError())
        return std::nullopt;
    return text;
}

// Half-width katakana lie outside this range on purpose of the guess: Shift_JIS reads single bytes
// A1 to DF as such, so Chinese text in GBK often yields them.
bool HoldsKana(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x3040 && c.unicode() <= 0x30FF; });
}

// Goes from the strictest evidence to the weakest. The bytes 82 A0 fail as UTF-8 and give a
// hiragana letter in Shift_JIS, so that wins although GB18030 would accept them; D6 D0 gives only
// half-width katakana and goes to GB18030. Latin-1 accepts every byte, so there is always a
// result.
Part Guessed(QByteArrayView bytes, int textModes)
{
    // Compared for equality, not as a mask: a symbol that mixes modes gets no preference and takes
    // the general order below.
    if (textModes == DECODE_TEXT_KANJI)
        if (auto text = DecodeStrictly(bytes, "Shift_JIS"))
            return {*text, "shift_jis"};
    if (textModes == DECODE_TEXT_HANZI)
        if (auto text = DecodeStrictly(bytes, "GB18030"))
            return {*text, "gb18030"};
    if (auto text = DecodeStrictly(bytes, "UTF-8"))
        return {*text, "utf-8"};
    const std::optional<QString> shiftJis = DecodeStrictly(bytes, "Shift_JIS");
    if (shiftJis && HoldsKana(*shiftJis))
        return {*shiftJis, "shift_jis"};
    if (auto text = DecodeStrictly(bytes, "GB18030"))
        return {*text, "gb18030"};
    if (shiftJis)
        return {*shiftJis, "shift_jis"};
    return {QString::fromLatin1(bytes), "iso-8859-1"};
}

// One part of the data: in the set its designator names (eci, -1 for none) when that serves.
Part ReadPart(QByteArrayView bytes, int eci, int textModes)
{
    // No entry has the value -1, so a part without a designator goes straight to the guess, as
    // does one whose bytes are invalid in the named set.
    if (const char* named = EciCharacterSet(eci))
        if (auto text = DecodeStrictly(bytes, named))
            return {*text, named};
    return Guessed(bytes, textModes);
}

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

// One rejected character makes the whole text unreadable, a NUL for instance. Tab to carriage
// return, EOT and the separators 1C to 1F pass; empty text is readable.
bool IsReadable(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowedControl =
            (u >= 0x09 && u <= 0x0D) || u == 0x04 || (u >= 0x1C && u <= 0x1F);
        if ((u < 0x20 && !allowedControl) || (u >= 0x7F && u <= 0x9F) || u == 0xFFFD)
            return false;
    }
    return true;
}

SymbolText Fixed(QString text, const char* encoding)
{
    // Judged before the move; within the braces the text would already have been moved away.
    const bool readable = IsReadable(text);
    return {std::move(text), encoding, readable};
}

} // namespace

const char* EciCharacterSet(int eci)
{
    for (const EciEntry& entry : kEciCharacterSets)
        if (entry.eci == eci)
            return entry.name;
    return nullptr;
}

SymbolText ReadSymbolText(QByteArrayView bytes, TextReading reading, const CharsetHints& hints)
{
    switch (reading) {
    case TextReading::Utf8:
        return Fixed(QString::fromUtf8(bytes), "utf-8");
    case TextReading::Gbk:
        return Fixed(FromGbk(bytes.toByteArray()), "gbk");
    case TextReading::ShiftJis:
        return Fixed(Decoded(bytes, "Shift_JIS"), "shift_jis");
    case TextReading::Latin1:
        return Fixed(QString::fromLatin1(bytes), "iso-8859-1");
    case TextReading::Hex:
        return {HexText(bytes), "hex", true};
    case TextReading::Auto:
        break;
    }
    // Parts from one designator to the next; the bytes before the first have none.
    SymbolText out;
    const auto size = qsizetype(bytes.size());
    qsizetype start = 0;
    int eci = -1;
    const char* lastEncoding = nullptr;
    const char* asciiEncoding = nullptr; // of a guessed part of ASCII, which any set reads alike
    const auto readUpTo = [&](qsizetype end) {
        // Keeps offsets that run backwards or past the data from giving a negative or overlong
        // slice; such a switch just yields an empty part.
        end = std::clamp(end, start, size);
        // Empty parts are skipped, except that wholly empty data is read once so that the result
        // still gets an encoding name.
        if (end == start && (size > 0 || lastEncoding != nullptr || asciiEncoding != nullptr))
            return;
        const QByteArrayView bytesOfPart = bytes.sliced(start, end - start);
        const Part part = ReadPart(bytesOfPart, eci, hints.textModes);
        out.text += part.text;
        start = end;
        // Plain ASCII is held back from the name: "AB" followed by a valid part under designator
        // 20 reports shift_jis alone, not a joined name.
        if (eci < 0 && IsAscii(bytesOfPart)) {
            asciiEncoding = part.encoding;
            return;
        }
        if (lastEncoding == nullptr || qstrcmp(lastEncoding, part.encoding) != 0) {
            // One name for neighbours read alike.
            out.encoding += (lastEncoding ? "+" : "") + QByteArray(part.encoding);
            lastEncoding = part.encoding;
        }
    };
    for (const DecodeEciSwitch& change : hints.eciSwitches) {
        // The bytes before the switch must be read first, while eci still holds the designator
        // that applies to them.
        readUpTo(change.offset);
        eci = change.eci;
    }
    readUpTo(size);
    // Reached when no part but guessed ASCII or empty data was read; at least one such part has
    // then set asciiEncoding, so it is not null.
    if (out.encoding.isEmpty())
        out.encoding = asciiEncoding;
    out.readable = IsReadable(out.text);
    return out;
}

CharsetHints CharsetHintsOf(const DecodeResult& record)
{
    // Bounds the count by the array's size, so a record with a negative or oversized count cannot
    // lead the range outside it.
    const int switches = std::clamp(record.eciSwitchCount, 0, DECODE_MAX_ECI_SWITCHES);
    return {{record.eciSwitches, record.eciSwitches + switches}, record.textModes};
}

SymbolText ReadRecordText(const DecodeResult& record, TextReading reading)
{
    const int length = std::clamp(record.dataLength, 0, DECODE_DATA_BYTES);
    return ReadSymbolText(QByteArrayView(record.data, length), reading, CharsetHintsOf(record));
}

QString HexText(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex());
}

// The bytes must be those the text was read from. For 00 41 the NUL makes the text unreadable, and
// "0041" is shown.
QString ShownText(const SymbolText& text, QByteArrayView bytes)
{
    return text.readable ? text.text : HexText(bytes);
}
