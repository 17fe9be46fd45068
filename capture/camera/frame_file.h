#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// The frame file (AppDir + "/ph.bmp"): a 14-byte file header, a 40-byte bitmap header and the
// 24-bit pixels exactly as grabbed, rows bottom row first.
inline constexpr int kFrameFileHeaderBytes = 54;

// The two headers, little-endian; height is positive (rows bottom row first).
std::array<std::uint8_t, kFrameFileHeaderBytes> FrameFileHeader(int width, int height,
                                                                std::uint32_t pixelBytes);

// Creates or replaces path with the headers and the pixels. False when the file cannot be
// created or fully written.
bool WriteFrameFile(const QString& path, const std::uint8_t* pixels, std::size_t pixelBytes,
                    int width, int height);
