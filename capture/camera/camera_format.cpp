#include "capture/camera/camera_format.h"

#include <QSize>

int PreferredFormatIndex(const std::vector<FormatChoice>& formats)
{
    int best = -1;
    for (int i = 0; i < static_cast<int>(formats.size()); ++i) {
        const FormatChoice& f = formats[i];
        if (f.width <= 0 || f.height <= 0 || f.width > kDecodableWidth ||
            f.height > kDecodableHeight)
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const FormatChoice& b = formats[best];
        const long long area = static_cast<long long>(f.width) * f.height;
        const long long bestArea = static_cast<long long>(b.width) * b.height;
        if (area > bestArea || (area == bestArea && f.maxFrameRate > b.maxFrameRate))
            best = i;
    }
    return best;
}

QCameraFormat PreferredCameraFormat(const QList<QCameraFormat>& formats)
{
    std::vector<FormatChoice> choices;
    choices.reserve(formats.size());
    for (const QCameraFormat& format : formats) {
        const QSize size = format.resolution();
        choices.push_back({size.width(), size.height(), format.maxFrameRate()});
    }
    const int index = PreferredFormatIndex(choices);
    return index < 0 ? QCameraFormat() : formats.at(index);
}
