#pragma once

#include <QString>
#include <QVariant>

// The one way the program reads and writes AppFile(kOptionsFile) (qrtool.ini): the small
// settings that pa.dat's fixed 24 bytes have no room for. Keys are "group/name", as in the INI
// file's "[group]" sections; values are stored as text.
//
// The file is a working file: it is read without following a symbolic link or opening a FIFO
// or device in its place, and replaced whole through WriteFileAtomically, so another user's
// link planted there neither redirects a write nor stalls the program, and a failed write
// (full disk) leaves the previous file as it was. Window thread only.

// The value stored under key, or fallback when there is none. When the file is there but
// cannot be read (a link, FIFO or folder in its place, no permission, damaged beyond a line),
// every key reads as its fallback and error, when given, says why; 0 otherwise (also when the
// file does not exist).
QVariant LoadOption(const QString& key, const QVariant& fallback, int* error = nullptr);

// Stores value (as its text) under key, keeping the file's other keys. 0 when written,
// otherwise the errno value: the file is then as it was. Nothing is written when the present
// file cannot be read, so that its other keys are not lost.
[[nodiscard]] int SaveOption(const QString& key, const QVariant& value);

// The INI text behind both, exposed for tests: ParseOptions reads "[group]" sections and
// "name=value" lines (blank lines and lines starting with ';' or '#' are skipped; a value in
// double quotes has its backslash escapes undone), FormatOptions writes them back, quoting a
// value that would not read back as it is.
struct OptionEntry {
    QString key; // "group/name"
    QString value;
};
QList<OptionEntry> ParseOptions(const QByteArray& text);
QByteArray FormatOptions(const QList<OptionEntry>& entries);
