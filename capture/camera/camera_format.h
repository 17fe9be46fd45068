#pragma once

#include <QCameraFormat>
#include <QList>

#include <vector>

// How a format's frames are encoded, as far as the choice cares.
enum class FramePixels {
    Unusable, // Qt reports no pixel format it can convert (H.264 and other streams)
    Mjpeg,
    Yuyv,
    OtherRaw, // any other pixel format Qt converts
};

// What matters of a camera format when choosing one.
struct FormatChoice {
    int width = 0;
    int height = 0;
    float maxFrameRate = 0;
    FramePixels pixels = FramePixels::Yuyv;
};

// Frames larger than this cannot be decoded.
inline constexpr int kDecodableWidth = 1280;
inline constexpr int kDecodableHeight = 1024;

// Index of the format to run the camera with: among formats whose frames Qt can convert, the
// largest picture that can still be decoded, then the higher frame rate, then MJPEG or YUYV
// before other pixel formats; the first listed among equals. -1 when none qualifies (the
// camera keeps its own).
int PreferredFormatIndex(const std::vector<FormatChoice>& formats);

FramePixels FramePixelsOf(const QCameraFormat& format);

// The same choice over a device's formats; a null format when none qualifies.
QCameraFormat PreferredCameraFormat(const QList<QCameraFormat>& formats);
