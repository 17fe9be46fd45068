#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// The floor the JPEG writer is measured against: libjpeg straight, 8-bit gray, quality 98,
// baseline, a square raster of side x side pixels into a stdio file (file not null) or into
// memory (*memory and *memorySize, freed by the caller with std::free).
void BareCompress(const std::vector<std::uint8_t>& pixels, int side, std::FILE* file,
                  unsigned char** memory, unsigned long* memorySize);
