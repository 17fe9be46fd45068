#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rules for the text a batch is made of, kept alike by the batch page and the command line.

// The most lines one batch holds.
inline constexpr int kMaxBatchLines = 100;

// The lines of a text broken by LF or CR LF. An empty text is one empty line, and a final
// break adds an empty line after it.
QStringList SplitLines(const QString& text);

// The 1-based numbers of the lines that hold characters GBK lacks (stored as GBK they would
// become '?'), in order.
QList<int> LinesOutsideGbk(const QStringList& lines);
