#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Writes one grabbed frame (24-bit rows, bottom row first, padded to 4 bytes) to the frame
// file at path, posts NOTIFY_FRAME_SAVED and decodes the same pixels, which posts
// NOTIFY_NO_RESULT or NOTIFY_RESULTS. When the file cannot be created or fully written nothing
// is posted or decoded: the grab is consumed silently. Returns 0.
int SaveFrameAndDecode(const std::uint8_t* pixels, std::size_t pixelBytes, int width, int height,
                       const QString& path);
