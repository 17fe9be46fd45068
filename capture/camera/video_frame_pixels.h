#pragma once

#include "decode/gray_frame.h"

#include <QImage>
#include <QSize>
#include <QVideoFrame>

// What the camera path takes from a video frame as the camera delivered it, without turning the
// whole frame into a QImage first: the gray picture the reader decodes, straight from the
// frame's luma (Y) samples, and the preview picture at the size it is shown, converted from
// YUV only where a shown pixel needs it. Frames in an RGB format are read as they are; only a
// compressed frame (JPEG), which the camera stack does not hand out once decoded, goes through
// QVideoFrame::toImage().

// The frame's gray picture as the reader takes it: top row first, each row the width rounded
// up to a multiple of 4, the padding columns repeating the row's last pixel (as
// PrepareGrayFrame makes it from a bitmap). For YUV frames the gray value is the luma sample
// itself; for RGB frames it is GrayOf() of each pixel. An empty frame (width 0) when the video
// frame cannot be read.
GrayFrame GrayOfVideoFrame(const QVideoFrame& frame);

// The frame scaled to size (stretched, nearest sample) as an RGB32 picture, for painting
// without further scaling; a null picture when the video frame cannot be read or size is
// empty.
QImage ScaledRgbOfVideoFrame(const QVideoFrame& frame, QSize size);
