#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Symbols the generation pages have written, announced to whoever keeps a record of them (the
// history). Generation runs on the window thread, and so do the announcements.

struct GeneratedSymbol {
    bool batch = false; // from the batch page, else the single page
    QByteArray text;    // the bytes encoded
    int version = 0;    // 1..40, the version used
    int level = 0;      // 0..3 = L, M, Q, H, the level used
    QString file;       // the JPEG file written
};

using GenerationObserver = std::function<void(const GeneratedSymbol& symbol)>;

// Sets the one observer; an empty function removes it.
void SetGenerationObserver(GenerationObserver observer);

// Tells the observer, if any, of a symbol written.
void AnnounceGenerated(const GeneratedSymbol& symbol);
