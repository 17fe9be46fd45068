#pragma once

#include "capture/camera/bgr_frame.h"
#include "decode/gray_frame.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class DecodeService;

// Writes one grabbed frame (24-bit rows, bottom row first, padded to 4 bytes) to the frame
// file at path and has decoder decode the same pixels, with the frame as the report's picture
// and the file's errno in it. A file that cannot be written stops neither: the frame is shown
// and decoded from memory, and the page is told why the file was not written. Without a
// decoder the frame is only written. Returns 0, or that errno value.
int SaveFrameAndDecode(const std::uint8_t* pixels, std::size_t pixelBytes, int width, int height,
                       const QString& path, DecodeService* decoder);

// The same for a camera frame whose gray picture was taken from the camera's own samples
// (GrayOfVideoFrame): the file and the report's picture come from frame, the decode reads gray.
int SaveFrameAndDecode(const BgrFrame& frame, const GrayFrame& gray, const QString& path,
                       DecodeService* decoder);
