/*
 * Picks the camera format to ask for. The Qt formats are reduced to plain FormatChoice values, the
 * choice is made on those, and its index leads back to the Qt format.
 */
#include "capture/camera/camera_format.h"

#include <QSize>
#include <QVideoFrameFormat>

#include <tuple>

namespace {

bool Qualifies(const FormatChoice& f)
{
    return f.pixels != FramePixels::Unusable && f.width > 0 && f.height > 0 &&
           f.width <= kDecodableWidth && f.height <= kDecodableHeight;
}

// Larger ranks are preferred, compared in order.
auto Rank(const FormatChoice& f)
{
    // Only breaks ties, after area and frame rate: 1280x720 at 30 ranks above 640x480 at 60
    // whatever the pixels.
    const bool common = f.pixels == FramePixels::Mjpeg || f.pixels == FramePixels::Yuyv;
    return std::make_tuple(static_cast<long long>(f.width) * f.height, f.maxFrameRate, common);
}

} // namespace

int PreferredFormatIndex(const std::vector<FormatChoice>& formats)
{
    int best = -1;
    for (int i = 0; i < static_cast<int>(formats.size()); ++i) {
        if (!Qualifies(formats[i]))
            continue;
        // The strict comparison keeps the earlier of two equal formats.
        if (best < 0 || Rank(formats[i]) > Rank(formats[best]))
            best = i;
    }
    return best;
}

FramePixels FramePixelsOf(const QCameraFormat& format)
{
    switch (format.pixelFormat()) {
    case QVideoFrameFormat::Format_Invalid:
        return FramePixels::Unusable;
    case QVideoFrameFormat::Format_Jpeg:
        return FramePixels::Mjpeg;
    case QVideoFrameFormat::Format_YUYV:
        return FramePixels::Yuyv;
    default:
        return FramePixels::OtherRaw;
    }
}

QCameraFormat PreferredCameraFormat(const QList<QCameraFormat>& formats)
{
    // One choice per format in the same order, unusable ones included, so that the index fits both
    // lists.
    std::vector<FormatChoice> choices;
    choices.reserve(formats.size());
    for (const QCameraFormat& format : formats) {
        const QSize size = format.resolution();
        choices.push_back(
            {size.width(), size.height(), format.maxFrameRate(), FramePixelsOf(format)});
    }
    const int index = PreferredFormatIndex(choices);
    // A default QCameraFormat, which is null, means that none qualified.
    return index < 0 ? QCameraFormat() : formats.at(index);
}
