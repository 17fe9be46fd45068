#include "capture/camera/video_frame_pixels.h"

#include <QVideoFrameFormat>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Where the samples of a mapped YUV frame are: the sample of column x in row r lies at
// y + r * yStride + x * yStep for luma, and at u (or v) + (r >> shiftY) * uvStride +
// (x >> shiftX) * uvStep for chroma. A gray-only frame has no chroma (u and v null).
struct YuvLayout {
    const uchar* y = nullptr;
    qsizetype yStride = 0;
    int yStep = 1;
    const uchar* u = nullptr;
    const uchar* v = nullptr;
    qsizetype uvStride = 0;
    int uvStep = 1;
    int shiftX = 0;
    int shiftY = 0;
};

std::optional<YuvLayout> LayoutOf(const QVideoFrame& mapped)
{
    YuvLayout layout;
    layout.y = mapped.bits(0);
    layout.yStride = mapped.bytesPerLine(0);
    switch (mapped.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_YUV422P: {
        const bool vFirst = mapped.pixelFormat() == QVideoFrameFormat::Format_YV12;
        layout.u = mapped.bits(vFirst ? 2 : 1);
        layout.v = mapped.bits(vFirst ? 1 : 2);
        layout.uvStride = mapped.bytesPerLine(1);
        layout.shiftX = 1;
        layout.shiftY = mapped.pixelFormat() == QVideoFrameFormat::Format_YUV422P ? 0 : 1;
        break;
    }
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
        const bool vFirst = mapped.pixelFormat() == QVideoFrameFormat::Format_NV21;
        const uchar* chroma = mapped.bits(1);
        if (chroma == nullptr)
            return std::nullopt;
        layout.u = chroma + (vFirst ? 1 : 0);
        layout.v = chroma + (vFirst ? 0 : 1);
        layout.uvStride = mapped.bytesPerLine(1);
        layout.uvStep = 2;
        layout.shiftX = 1;
        layout.shiftY = 1;
        break;
    }
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY: {
        // Two pixels in four bytes: Y0 U Y1 V, or U Y0 V Y1.
        const bool yFirst = mapped.pixelFormat() == QVideoFrameFormat::Format_YUYV;
        const uchar* bytes = mapped.bits(0);
        if (bytes == nullptr)
            return std::nullopt;
        layout.y = bytes + (yFirst ? 0 : 1);
        layout.yStep = 2;
        layout.u = bytes + (yFirst ? 1 : 0);
        layout.v = bytes + (yFirst ? 3 : 2);
        layout.uvStride = layout.yStride;
        layout.uvStep = 4;
        layout.shiftX = 1;
        break;
    }
    case QVideoFrameFormat::Format_Y8:
        break;
    default:
        return std::nullopt;
    }
    if (layout.y == nullptr || (layout.u == nullptr) != (layout.v == nullptr))
        return std::nullopt;
    return layout;
}

// A video frame mapped for reading for as long as this lives.
class MappedFrame {
public:
    explicit MappedFrame(const QVideoFrame& frame) : frame_(frame)
    {
        mapped_ = frame_.isValid() && frame_.map(QVideoFrame::ReadOnly);
    }
    ~MappedFrame()
    {
        if (mapped_)
            frame_.unmap();
    }
    MappedFrame(const MappedFrame&) = delete;
    MappedFrame& operator=(const MappedFrame&) = delete;

    bool ok() const { return mapped_ && frame_.width() > 0 && frame_.height() > 0; }
    const QVideoFrame& frame() const { return frame_; }

private:
    QVideoFrame frame_;
    bool mapped_ = false;
};

// The frame as a picture, for the formats that have no YUV layout: RGB frames are read in place
// (the picture is valid while the frame stays mapped), anything else is decoded by Qt.
QImage PictureOf(const MappedFrame& mapped)
{
    const QVideoFrame& frame = mapped.frame();
    const QImage::Format format =
        QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    if (format != QImage::Format_Invalid && frame.bits(0) != nullptr)
        return QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), format);
    return QVideoFrame(frame).toImage();
}

// Gray rows of the engine's width: stride columns, the last pixel repeated into the padding.
GrayFrame EmptyGray(int width, int height)
{
    GrayFrame gray;
    gray.width = width;
    gray.stride = (width + 3) / 4 * 4;
    gray.height = height;
    gray.pixels.resize(std::size_t(gray.stride) * std::size_t(height));
    return gray;
}

void PadRow(unsigned char* row, int width, int stride)
{
    std::fill(row + width, row + stride, row[width - 1]);
}

unsigned char ClampByte(int value)
{
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

// One pixel from BT.601 YUV, in 8.8 fixed point: studio range (luma 16 to 235) unless the
// frame says its samples use the full range.
QRgb RgbOfYuv(int y, int u, int v, bool fullRange)
{
    const int d = u - 128;
    const int e = v - 128;
    if (fullRange) {
        const int c = y * 256 + 128;
        return qRgb(ClampByte((c + 359 * e) >> 8), ClampByte((c - 88 * d - 183 * e) >> 8),
                    ClampByte((c + 454 * d) >> 8));
    }
    const int c = (y - 16) * 298 + 128;
    return qRgb(ClampByte((c + 409 * e) >> 8), ClampByte((c - 100 * d - 208 * e) >> 8),
                ClampByte((c + 516 * d) >> 8));
}

} // namespace

GrayFrame GrayOfVideoFrame(const QVideoFrame& frame)
{
    const MappedFrame mapped(frame);
    if (!mapped.ok())
        return {};
    const int width = frame.width();
    const int height = frame.height();
    if (const std::optional<YuvLayout> layout = LayoutOf(mapped.frame())) {
        GrayFrame gray = EmptyGray(width, height);
        for (int row = 0; row < height; ++row) {
            const uchar* luma = layout->y + row * layout->yStride;
            unsigned char* out = gray.pixels.data() + std::size_t(row) * std::size_t(gray.stride);
            if (layout->yStep == 1) {
                std::memcpy(out, luma, std::size_t(width));
            } else {
                for (int x = 0; x < width; ++x)
                    out[x] = luma[x * layout->yStep];
            }
            PadRow(out, width, gray.stride);
        }
        return gray;
    }
    const QImage picture = PictureOf(mapped).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    GrayFrame gray = EmptyGray(picture.width(), picture.height());
    for (int row = 0; row < picture.height(); ++row) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
        unsigned char* out = gray.pixels.data() + std::size_t(row) * std::size_t(gray.stride);
        for (int x = 0; x < picture.width(); ++x)
            out[x] = GrayOf(unsigned(qBlue(in[x])), unsigned(qGreen(in[x])), unsigned(qRed(in[x])));
        PadRow(out, picture.width(), gray.stride);
    }
    return gray;
}

QImage ScaledRgbOfVideoFrame(const QVideoFrame& frame, QSize size)
{
    if (size.isEmpty())
        return {};
    const MappedFrame mapped(frame);
    if (!mapped.ok())
        return {};
    const std::optional<YuvLayout> layout = LayoutOf(mapped.frame());
    if (!layout) {
        // Scaled while the frame is still mapped, so the result owns its pixels.
        return PictureOf(mapped)
            .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }
    const int width = frame.width();
    const int height = frame.height();
    const bool fullRange = frame.surfaceFormat().colorRange() == QVideoFrameFormat::ColorRange_Full;
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    // The source column of each shown column, the same for every row.
    std::vector<int> columns(std::size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[std::size_t(x)] = int(qint64(x) * width / size.width());
    for (int row = 0; row < size.height(); ++row) {
        const int source = int(qint64(row) * height / size.height());
        const uchar* luma = layout->y + source * layout->yStride;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(row));
        if (layout->u == nullptr) {
            for (int x = 0; x < size.width(); ++x) {
                const int y = luma[columns[std::size_t(x)] * layout->yStep];
                out[x] = qRgb(y, y, y);
            }
            continue;
        }
        const qsizetype chromaRow = qsizetype(source >> layout->shiftY) * layout->uvStride;
        const uchar* u = layout->u + chromaRow;
        const uchar* v = layout->v + chromaRow;
        for (int x = 0; x < size.width(); ++x) {
            const int column = columns[std::size_t(x)];
            const int chroma = (column >> layout->shiftX) * layout->uvStep;
            out[x] = RgbOfYuv(luma[column * layout->yStep], u[chroma], v[chroma], fullRange);
        }
    }
    return picture;
}
