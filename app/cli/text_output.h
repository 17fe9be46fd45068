#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How decode turns a code's bytes into the lines it prints: which character set they are read
// in, and the escaping that keeps one code on one line.

enum class Interpretation { Auto, Utf8, Gbk, ShiftJis, Latin1, Hex };

// The interpretation for a name given to --encoding ("auto", "utf-8", "gbk", "sjis", "latin1",
// "hex" and their common spellings); nothing for an unknown name.
std::optional<Interpretation> InterpretationNamed(const QString& name);

struct InterpretedText {
    QString text;
    const char* encoding; // the character set used: "utf-8", "gb18030", "shift_jis", ...
};

// The character set an ECI designator value names (lower case: "shift_jis", "iso-8859-5", ...),
// or nullptr for a value we do not know.
const char* EciCharacterSet(int eci);

// The text of a code's bytes. Auto follows the code's ECI designator (eci, -1 for none) when it
// names a character set we know and the bytes are valid in it; otherwise it guesses, in this
// order: UTF-8 when the bytes are valid UTF-8;
// Shift JIS when they are valid Shift JIS and hold kana (Japanese text nearly always does, and
// GBK Chinese read as Shift JIS never gives full-width kana); GB 18030 (a superset of GBK) when
// valid; Shift JIS when valid; else ISO-8859-1, which reads any byte. Gbk is the generation
// page's own reading; a fixed choice turns invalid sequences into U+FFFD.
InterpretedText InterpretBytes(const QByteArray& bytes, Interpretation interpretation,
                               int eci = -1);

// The text with backslash, line breaks, tabs and other control characters written as C escapes
// (\\, \n, \r, \t, \xHH), and the C1 controls and the line and paragraph separators U+2028 and
// U+2029 as \uHHHH, so it fits on one line for any reader that splits lines and a tab never looks
// like a field separator.
QString EscapedLine(const QString& text);

// A file name for a line of output: escaped like EscapedLine, and bytes that are not valid UTF-8
// written as \xHH, so a name with any bytes can be told apart and typed again.
QString EscapedName(const QByteArray& name);

// The text as a JSON string, quotes included; control characters, the C1 controls and U+2028 and
// U+2029 as \uHHHH, so a JSON line is one line for every reader.
QString JsonString(const QString& text);
