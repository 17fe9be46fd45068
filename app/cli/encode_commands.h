#pragma once

#include <QStringList>

// `qrtool encode [-v N] [-l L|M|Q|H] [-m N] [-z] -o OUT.jpg [TEXT]`: one symbol, as the
// single-generation page makes it, written to OUT.jpg; without TEXT the text is read from
// standard input (one final line break dropped). Returns 0 or 2.
int RunEncodeCommand(const QStringList& arguments);

// `qrtool batch [-v N] [-l L|M|Q|H] [-m N] [-z] [-p PREFIX] LINES.txt FOLDER`: one symbol per
// non-empty line of the UTF-8 file, written to FOLDER/PREFIXn.jpg as the batch page does, with
// the page's checks first. Returns 0 when every line was written, 2 otherwise.
int RunBatchCommand(const QStringList& arguments);
