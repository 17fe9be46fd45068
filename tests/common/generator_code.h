#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

// Codes made by another generator (libqrencode), for what this project's encoder never writes:
// ECI designators of any value, several of them, and Kanji mode.

enum class GeneratorMode { Bytes, Kanji };

// One segment: an ECI designator in front (-1 for none), then the bytes in byte mode or, for
// Kanji, as two-byte Shift JIS characters.
struct GeneratorSegment {
    int eci = -1;
    GeneratorMode mode = GeneratorMode::Bytes;
    QByteArray bytes;
};

// The code at level M as an RGB32 picture, 4 pixels a module with a quiet zone of 4 modules;
// null when the generator refuses the segments.
QImage GeneratorCodePicture(const std::vector<GeneratorSegment>& segments);
