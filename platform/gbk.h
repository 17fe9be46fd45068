#pragma once

#include <QByteArray>
#include <QString>

// The system counts and stores text as GBK bytes, the code page of the Chinese desktop it
// serves: a Chinese character is 2 bytes, an ASCII character 1.

// GBK bytes of the text; characters GBK lacks become '?'.
QByteArray ToGbk(const QString& text);

// Text of GBK bytes; invalid sequences become U+FFFD.
QString FromGbk(const QByteArray& bytes);

// The characters of the text that GBK lacks, each once, in the order they first appear: the
// ones ToGbk turns into '?' or drops.
QString CharactersOutsideGbk(const QString& text);

// Number of GBK bytes of the text.
qsizetype GbkLength(const QString& text);

// The text with every line break as CR LF, as multi-line boxes hand out their text.
QString WithCrLf(const QString& text);
