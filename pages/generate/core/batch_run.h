#pragma once

#include "pages/generate/core/generated_symbols.h"
#include "pages/generate/core/symbol_choice.h"

#include <QString>
#include <QStringList>

#include <functional>

// The batch routine behind the batch page and `qrtool batch`: one symbol per non-empty line,
// each written to its numbered file in the folder.

// "folder/prefixN.jpg" for the 1-based line number N; the folder is used as entered.
QString BatchFileName(const QString& folder, const QString& prefix, int lineNumber);

struct BatchOutcome {
    int filesWritten = 0;
    // Non-empty lines that got no file: refused by the encoder, not written, or not reached
    // after the run stopped.
    int linesFailed = 0;
    // The errno that stopped the run because no line could be written any more (folder gone or
    // not writable, disk full), and the folder it concerns; 0 otherwise.
    int folderError = 0;
    QString failedFolder;
    // The user chose to stop after a file could not be written.
    bool stoppedByUser = false;
    // No record could be created: the run ended early and has no summary.
    bool outOfMemory = false;
};

// How the run talks to the user.
struct BatchReports {
    // A line the encoder refused; the run goes on.
    std::function<void(const QString& message)> reportError;
    // A line's file could not be written, but other lines may still be: true to go on.
    std::function<bool(const QString& question)> askToGoOn;
    // A line's symbol was written (optional).
    std::function<void(const GeneratedSymbol& symbol)> written;
};

// Whether a write failure stops every other line as well (folder gone or not writable, read-only
// or full disk), so the run stops instead of failing line after line.
bool FailsForEveryLine(int error);

// The bytes a line is stored as: GBK as the pages store it, or UTF-8, marked as such by an ECI
// designator when the line is not plain ASCII.
enum class TextStorage { Gbk, Utf8 };

// Encodes and writes every non-empty line. Lines keep their numbers, so empty lines leave gaps.
// A line the encoder refuses is reported and the run goes on. A file that cannot be written
// stops the run when no other line could be written either; otherwise the user is asked
// whether to go on. Only files actually written are counted.
BatchOutcome RunBatch(const QStringList& lines, const SymbolChoice& choice, const QString& folder,
                      const QString& prefix, const BatchReports& reports,
                      TextStorage storage = TextStorage::Gbk);
