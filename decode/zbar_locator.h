#pragma once

#include <string>
#include <vector>

#include "decode/geometry.h"

// libzbar as the locator: it finds QR symbols and reports their outer corners. Its decoded data
// is kept only as a cross-check; the bytes we return come from our own reader.

struct ZbarSymbol {
    PointF corners[4]; // outer corners in the symbol's own order: top left, bottom left,
                       // bottom right, top right
    int orientation = -1;
    bool joinedGroup = false; // libzbar joined a structured-append group into this symbol
    std::string data;         // libzbar's bytes (binary mode), for cross-checks only
};

enum class ZbarStatus { Ok, CreateFailed, InitFailed, ImageFailed };

// Scans the gray image once with only QR enabled, binary mode, positions on and density 1.
// Partial (type 1) symbols never pass.
ZbarStatus LocateWithZbar(const unsigned char* pixels, int width, int height,
                          std::vector<ZbarSymbol>& out);
