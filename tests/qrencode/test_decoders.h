#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Independent readers for round trips: libjpeg to get the pixels back, libzbar and zxing-cpp to
// read the symbol.

struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // rows from the top
};

// Decompresses a JPEG held in memory or in a file; nullopt when it is not a readable
// 8-bit grayscale JPEG.
std::optional<GrayImage> ReadGrayJpeg(const std::vector<std::uint8_t>& jpeg);
std::optional<GrayImage> ReadGrayJpegFile(const std::string& path);

// The raw bytes of every QR Code libzbar finds (binary mode: no character conversion).
std::vector<std::string> DecodeWithZbar(const GrayImage& image);

// The raw bytes of every QR Code zxing-cpp finds.
std::vector<std::string> DecodeWithZxing(const GrayImage& image);
