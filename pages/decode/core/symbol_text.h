#pragma once

#include "decode/decode_engine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// The one reading of a code's bytes as text, for the decode page, its copies, the history, the
// export and the command line alike.

enum class TextReading {
    Auto,     // by the code's ECI designators where they name a set and fit, else guessed
    Utf8,     // the bytes as UTF-8
    Gbk,      // the bytes as GBK, the code page the generation pages write
    ShiftJis, // the bytes as Shift JIS
    Latin1,   // the bytes as ISO-8859-1
    Hex,      // the bytes in hexadecimal
};

struct SymbolText {
    QString text;
    // The character set read: "utf-8", "gb18030", "shift_jis", "iso-8859-1", "hex", ...; for
    // data whose parts were read in different sets, their names joined by "+".
    QByteArray encoding;
    // False when the text holds what no text holds: a replacement character (bytes not valid in
    // the set read) or a control character other than tab, line and page breaks, and the
    // separators of data formats (EOT, FS, GS, RS, US).
    bool readable = true;
};

// What a code tells of the character set of its bytes: its ECI designators, in data order, and
// the double-byte modes its segments use (DECODE_TEXT_* bits).
struct CharsetHints {
    std::vector<DecodeEciSwitch> eciSwitches;
    int textModes = 0;
};

// The hints a decoded record carries.
CharsetHints CharsetHintsOf(const DecodeResult& record);

// The character set an ECI designator value names (lower case: "shift_jis", "iso-8859-5", ...),
// or nullptr for a value this system does not know.
const char* EciCharacterSet(int eci);

// The text of a code's bytes. Auto reads the bytes after each ECI designator in the set the
// designator names when that set is known and the bytes are valid in it; the bytes before the first
// designator, and those whose designator does not serve, are guessed, in this order: UTF-8 when
// valid; Shift JIS when valid and holding kana (Japanese text nearly always does, and Chinese GBK
// text read as Shift JIS never gives full-width kana); GB 18030 (which holds GBK and GB 2312) when
// valid; Shift JIS when valid; else ISO-8859-1, which reads any byte. Data with Kanji-mode segments
// but none of Hanzi mode tries Shift JIS first, data with Hanzi-mode segments but none of Kanji
// mode GB 18030 first: those segments' bytes are in these sets whatever the bytes around them
// might also pass for. The fixed readings ignore designators and modes and turn invalid
// sequences into U+FFFD.
SymbolText ReadSymbolText(QByteArrayView bytes, TextReading reading,
                          const CharsetHints& hints = {});

// The same for a decoded record's whole data, with its designators and modes.
SymbolText ReadRecordText(const DecodeResult& record, TextReading reading);

// The bytes in hexadecimal, two lower-case digits a byte, as the history's hex column holds them.
QString HexText(QByteArrayView bytes);

// What a list shows and copies of a reading: its text, or the bytes in hexadecimal when the
// text cannot be read.
QString ShownText(const SymbolText& text, QByteArrayView bytes);
