#pragma once

#include "decode/decode_engine.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Reading one picture file for decode, by the name's bytes as the shell passed them.

struct PictureFileOutcome {
    // Why the picture could not be read, or that it is damaged; empty when it was read whole.
    QString error;
    // The codes found; a damaged picture may still give some from the part that is there.
    std::vector<DecodeResult> records;
    // Each record's ECI designator, -1 where it has none.
    std::vector<std::int32_t> ecis;
};

// Opens the file without waiting (a FIFO or device is refused, never read), reads it whole,
// recognises the picture format from its contents and decodes every code in it. A picture whose
// data ends early (a cut-off JPEG, BMP or PNG) is reported as damaged rather than as one without a
// code.
PictureFileOutcome DecodePictureFile(const QByteArray& path);

// Whether a JPEG's data runs to its end-of-image marker: a cut-off file still decodes, as a
// picture whose lower part is gray.
bool JpegIsComplete(const QByteArray& data);

// Whether a BMP holds all the rows its header announces (uncompressed), or its run-length data
// reaches its end-of-bitmap mark (RLE8, RLE4): the reader fills missing rows without a word.
bool BmpIsComplete(const QByteArray& data);

// Whether a PNG's chunks run to its IEND chunk: the reader shows a cut-off file's missing rows
// without a word.
bool PngIsComplete(const QByteArray& data);
