#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode_engine.h"

// Test helpers: gray images for the engine, and records as comparable text.

struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Rows from the top without gaps, one byte of luminance per pixel.
GrayImage GrayFromQImage(const QImage& image);

// "version/level/HEX" as in the fixtures' expected.tsv.
std::string RecordText(const DecodeResult& r);

// Lowercase-free hex of bytes.
std::string Hex(const std::string& bytes);
