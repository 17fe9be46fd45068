#pragma once

#include "pages/decode/core/symbol_text.h"

#include <QByteArray>
#include <QString>

#include <optional>

// How decode turns a code's bytes into the lines it prints: the name of the reading asked for,
// and the escaping that keeps one code on one line.

// The reading for a name given to --encoding ("auto", "utf-8", "gbk", "sjis", "latin1", "hex"
// and their common spellings); nothing for an unknown name.
std::optional<TextReading> InterpretationNamed(const QString& name);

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
