#pragma once

#include <QByteArray>
#include <QString>

// A symbol the generation pages or the batch routine have written, as the history keeps it.
struct GeneratedSymbol {
    bool batch = false; // from the batch page, else the single page
    QByteArray text;    // the bytes encoded
    int version = 0;    // 1..40, the version used
    int level = 0;      // 0..3 = L, M, Q, H, the level used
    QString file;       // the JPEG file written
};
