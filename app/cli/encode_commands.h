#pragma once

#include <QByteArrayList>

// `qrtool encode [-v N] [-l L|M|Q|H] [-m N] [-e utf-8|gbk] [-z] [--margin N] (-o OUT | -t utf8)
// [TEXT]`: one symbol holding the text's UTF-8 bytes (GBK with -e gbk, as the generation page
// stores them), written as JPEG, PNG or SVG after OUT's extension (or -t), or drawn in the
// terminal; without TEXT the text is read from standard input (one final line break dropped).
// Returns 0 or 2.
int RunEncodeCommand(const QByteArrayList& arguments);

// `qrtool batch [-v N] [-l L|M|Q|H] [-m N] [-e utf-8|gbk] [-z] [-p PREFIX] LINES.txt FOLDER`: one
// symbol per non-empty line of the UTF-8 file, written to FOLDER/PREFIXn.jpg as the batch page
// does, with the page's checks first. Returns 0 when every line was written, 2 otherwise.
int RunBatchCommand(const QByteArrayList& arguments);
