#pragma once

#include "platform/bitmap_writer.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// The frame file (AppDir + "/ph.bmp"), a bitmap file of platform/bitmap_writer.h: the headers
// and the 24-bit pixels exactly as grabbed, rows bottom row first.

// The two headers of a frame file, little-endian.
std::array<std::uint8_t, BitmapHeadersSize> FrameFileHeader(int width, int height,
                                                            std::uint32_t pixelBytes);

// Creates or replaces path with the headers and the pixels. False when the file cannot be
// created or fully written.
bool WriteFrameFile(const QString& path, const std::uint8_t* pixels, std::size_t pixelBytes,
                    int width, int height);
