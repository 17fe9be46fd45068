#pragma once

#include "capture/camera/bgr_frame.h"
#include "decode/gray_frame.h"

#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

// One grabbed frame as the page shows it, and the errno value that kept its file from being
// written (0 when it was).
struct GrabbedFrame {
    QImage picture;
    int writeError = 0;
};

// Writes one grabbed frame (24-bit rows, bottom row first, padded to 4 bytes) to the frame
// file at path, keeps its picture for the page (TakeLastFrame), posts NOTIFY_FRAME_SAVED and
// decodes the same pixels, which posts NOTIFY_NO_RESULT or NOTIFY_RESULTS. A file that cannot
// be written stops neither: the frame is shown and decoded from memory, and the page is told
// why the file was not written. Returns 0, or that errno value.
int SaveFrameAndDecode(const std::uint8_t* pixels, std::size_t pixelBytes, int width, int height,
                       const QString& path);

// The same for a camera frame whose gray picture was taken from the camera's own samples
// (GrayOfVideoFrame): the file and the page's picture come from frame, the decode reads gray.
int SaveFrameAndDecode(const BgrFrame& frame, const GrayFrame& gray, const QString& path);

// The frame the last NOTIFY_FRAME_SAVED announced, handed over once; a null picture when there
// is none. Safe from any thread.
GrabbedFrame TakeLastFrame();
