#pragma once

#include "platform/bitmap_writer.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

// A captured screen region as a bitmap file ("cs.bmp", in the layout of platform/bitmap_writer.h).

// The header for a picture. A picture of 24 bits per pixel is stored at 24; every other one at
// 32, so that the decoder reads it correctly. None for a null picture.
std::optional<BitmapInfo> MakeBitmapInfo(const QImage& bitmap);

// The picture's pixels in the layout info describes: blue, green, red (and a fourth byte at 32
// bits per pixel), rows bottom row first, padded. Empty when the buffer cannot be had.
QByteArray BitmapPixels(const QImage& bitmap, const BitmapInfo& info);

// Writes the picture to path. Returns 0, or the errno value that kept the file from being
// written (ENOMEM when the pixels could not be had).
int SaveBitmap(const QString& path, const BitmapInfo& info, const QImage& bitmap);
