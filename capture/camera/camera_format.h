#pragma once

#include <QCameraFormat>
#include <QList>

#include <vector>

// What matters of a camera format when choosing one.
struct FormatChoice {
    int width = 0;
    int height = 0;
    float maxFrameRate = 0;
};

// Frames larger than this cannot be decoded.
inline constexpr int kDecodableWidth = 1280;
inline constexpr int kDecodableHeight = 1024;

// Index of the format to run the camera with: the largest picture that can still be decoded,
// then the higher frame rate. -1 when no format is small enough (the camera keeps its own).
int PreferredFormatIndex(const std::vector<FormatChoice>& formats);

// The same choice over a device's formats; a null format when none qualifies.
QCameraFormat PreferredCameraFormat(const QList<QCameraFormat>& formats);
