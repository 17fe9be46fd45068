#pragma once

#include "pages/generate/symbol_options.h"

#include <QString>
#include <QStringList>

#include <functional>

// The batch routine behind the batch page: one symbol per non-empty line, each written to its
// numbered file in the folder.

// "folder/prefixN.jpg" for the 1-based line number N; the folder is used as entered.
QString BatchFileName(const QString& folder, const QString& prefix, int lineNumber);

// The lines of a text with CR LF breaks; an empty text is one empty line and a final break
// adds an empty line after it.
QStringList SplitLines(const QString& crlfText);

struct BatchOutcome {
    int filesWritten = 0;
    // No record could be created: the run ended early and has no summary.
    bool outOfMemory = false;
};

// Encodes and writes every non-empty line. Lines keep their numbers, so empty lines leave gaps.
// A line the encoder refuses, or whose file cannot be written, is reported through
// reportError and the run goes on; only files actually written are counted.
BatchOutcome RunBatch(const QStringList& lines, const SymbolChoice& choice, const QString& folder,
                      const QString& prefix,
                      const std::function<void(const QString& message)>& reportError);
