/*
 * Checks how video frames are turned into gray pixels and into scaled RGB pictures. YuvFrame()
 * writes known luma and chroma samples into a frame byte by byte, and the parameterised tests
 * repeat the same expectations for seven YUV layouts, so a misread plane or byte offset shows up
 * as a wrong pixel. Two further tests cover 32-bit RGB input, and input or target sizes from which
 * no picture can be made.
 */
#include "capture/camera/video_frame_pixels.h"

#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using Format = QVideoFrameFormat::PixelFormat;

// The samples a test frame holds: luma a pattern of the position, chroma constant.
int LumaAt(int x, int y)
{
    // Stays within 16 to 235, the studio range of luma. Steps of 7 across and 13 down make
    // neighbours differ, so a sample taken from the wrong place is noticed: (9, 5) gives 16 + 128
    // = 144.
    return 16 + (x * 7 + y * 13) % 220;
}

// Writes one test frame of the given YUV format, laid out as the format defines it: planes
// of Y, U and V (YV12: Y, V, U), Y then interleaved UV (NV12) or VU (NV21), or pixel pairs
// packed as Y0 U Y1 V (YUYV) or U Y0 V Y1 (UYVY).
QVideoFrame YuvFrame(Format format, int width, int height, int u, int v,
                     const std::function<int(int, int)>& luma = LumaAt)
{
    QVideoFrame frame(QVideoFrameFormat(QSize(width, height), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // x counts bytes, not pixels, and rows are found through bytesPerLine() because a mapped plane
    // may be padded.
    const auto put = [&frame](int plane, int x, int y, int value) {
        frame.bits(plane)[y * frame.bytesPerLine(plane) + x] = uchar(value);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int l = luma(x, y);
            switch (format) {
            case QVideoFrameFormat::Format_YUYV:
                // Two pixels share four bytes. For x = 5 the luma goes to byte 10, U to 9 and V to
                // 11; the pair's other pixel, x = 4, writes the same two chroma bytes with equal
                // values.
                put(0, x * 2, y, l);
                put(0, x / 2 * 4 + 1, y, u);
                put(0, x / 2 * 4 + 3, y, v);
                break;
            case QVideoFrameFormat::Format_UYVY:
                put(0, x * 2 + 1, y, l);
                put(0, x / 2 * 4, y, u);
                put(0, x / 2 * 4 + 2, y, v);
                break;
            case QVideoFrameFormat::Format_NV12:
            case QVideoFrameFormat::Format_NV21: {
                const bool vFirst = format == QVideoFrameFormat::Format_NV21;
                put(0, x, y, l);
                // For x = 5 the chroma pair starts at byte 4: NV12 puts U there and V at 5, NV21
                // the reverse.
                put(1, x / 2 * 2 + (vFirst ? 1 : 0), y / 2, u);
                put(1, x / 2 * 2 + (vFirst ? 0 : 1), y / 2, v);
                break;
            }
            case QVideoFrameFormat::Format_YUV420P:
            case QVideoFrameFormat::Format_YV12:
            case QVideoFrameFormat::Format_YUV422P: {
                const bool vFirst = format == QVideoFrameFormat::Format_YV12;
                // 4:2:2 keeps a chroma row for every luma row, while 4:2:0 shares one between two,
                // so rows 4 and 5 both write chroma row 2.
                const int chromaRow = format == QVideoFrameFormat::Format_YUV422P ? y : y / 2;
                put(0, x, y, l);
                put(vFirst ? 2 : 1, x / 2, chromaRow, u);
                put(vFirst ? 1 : 2, x / 2, chromaRow, v);
                break;
            }
            default:
                put(0, x, y, l);
            }
        }
    }
    frame.unmap();
    return frame;
}

class YuvFormats : public testing::TestWithParam<Format> {};

// 10 x 6: a width that is not a multiple of 4, so the gray rows carry padding.
TEST_P(YuvFormats, GrayIsTheLumaWithTheLastColumnRepeated)
{
    const GrayFrame gray = GrayOfVideoFrame(YuvFrame(GetParam(), 10, 6, 90, 200));
    ASSERT_EQ(gray.width, 10);
    // The width of 10 rounded up to a multiple of 4; columns 10 and 11 must repeat column 9.
    ASSERT_EQ(gray.stride, 12);
    ASSERT_EQ(gray.height, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(gray.pixels[std::size_t(y * 12 + x)], LumaAt(std::min(x, 9), y))
                << "at " << x << "," << y;
    }
}

TEST_P(YuvFormats, ShownPictureIsScaledFromTheSamples)
{
    // Neutral chroma: every pixel is the gray of its luma, studio range stretched to full.
    const QImage half = ScaledRgbOfVideoFrame(YuvFrame(GetParam(), 16, 8, 128, 128), QSize(8, 4));
    ASSERT_EQ(half.size(), QSize(8, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Halving takes the sample at (2x, 2y) without averaging. 298/256 is about 255/219,
            // and 128 rounds the shift: pixel (1, 1) reads luma 56, and (40 * 298 + 128) >> 8 is
            // 47.
            const int expected = std::clamp(((LumaAt(x * 2, y * 2) - 16) * 298 + 128) >> 8, 0, 255);
            const QRgb pixel = half.pixel(x, y);
            EXPECT_EQ(qRed(pixel), expected) << "at " << x << "," << y;
            EXPECT_EQ(qGreen(pixel), expected);
            EXPECT_EQ(qBlue(pixel), expected);
        }
    }
    // Stretched up as well as down, to any size.
    EXPECT_EQ(ScaledRgbOfVideoFrame(YuvFrame(GetParam(), 16, 8, 128, 128), QSize(37, 21)).size(),
              QSize(37, 21));
}

TEST_P(YuvFormats, ChromaGivesTheColour)
{
    // BT.601 studio-range red, green and blue.
    const struct {
        int y, u, v;
        QRgb rgb;
    } colours[] = {
        {81, 90, 240, qRgb(255, 0, 0)},
        {145, 54, 34, qRgb(0, 255, 0)},
        {41, 240, 110, qRgb(0, 0, 255)},
    };
    for (const auto& c : colours) {
        // The luma ignores the position, so the whole frame has one colour and the result does not
        // depend on which sample is picked.
        const QImage shown = ScaledRgbOfVideoFrame(
            YuvFrame(GetParam(), 4, 4, c.u, c.v, [&c](int, int) { return c.y; }), QSize(2, 2));
        const QRgb pixel = shown.pixel(1, 1);
        // The tolerance of 3 leaves room for rounding in integer conversion, yet exchanged U and V
        // would miss it by far.
        EXPECT_LE(std::abs(qRed(pixel) - qRed(c.rgb)), 3) << std::hex << pixel;
        EXPECT_LE(std::abs(qGreen(pixel) - qGreen(c.rgb)), 3) << std::hex << pixel;
        EXPECT_LE(std::abs(qBlue(pixel) - qBlue(c.rgb)), 3) << std::hex << pixel;
    }
}

// A format added here also needs its own case in YuvFrame(), whose default branch writes luma only
// and leaves the chroma unset.
INSTANTIATE_TEST_SUITE_P(
    CameraFormats, YuvFormats,
    testing::Values(QVideoFrameFormat::Format_YUYV, QVideoFrameFormat::Format_UYVY,
                    QVideoFrameFormat::Format_NV12, QVideoFrameFormat::Format_NV21,
                    QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_YV12,
                    QVideoFrameFormat::Format_YUV422P));

TEST(VideoFramePixels, RgbFramesGiveTheGrayOfEachPixel)
{
    QImage picture(6, 3, QImage::Format_RGB32);
    // Each channel follows its own ramp and stays within a byte, so mixed-up channels change the
    // gray: the last pixel, (5, 2), has red 200, green 200 and blue 105.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y, qRgb(x * 40, y * 100, 255 - x * 30));
    QVideoFrame frame(QVideoFrameFormat(
        picture.size(), QVideoFrameFormat::pixelFormatFromImageFormat(QImage::Format_RGB32)));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < 3; ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), picture.constScanLine(y), 6 * 4);
    frame.unmap();

    const GrayFrame gray = GrayOfVideoFrame(frame);
    ASSERT_EQ(gray.stride, 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
            const QRgb pixel = picture.pixel(std::min(x, 5), y);
            EXPECT_EQ(
                gray.pixels[std::size_t(y * 8 + x)],
                GrayOf(unsigned(qBlue(pixel)), unsigned(qGreen(pixel)), unsigned(qRed(pixel))));
        }
    // Going from 6 to 3 columns, column 1 comes from source column 2, and the row is unchanged.
    // The mask drops the top byte, which carries no colour in RGB32.
    EXPECT_EQ(ScaledRgbOfVideoFrame(frame, QSize(3, 3)).pixel(1, 2) & 0xffffff,
              picture.pixel(2, 2) & 0xffffff);
}

TEST(VideoFramePixels, UnreadableFramesGiveNothing)
{
    EXPECT_TRUE(GrayOfVideoFrame(QVideoFrame()).pixels.empty());
    EXPECT_TRUE(ScaledRgbOfVideoFrame(QVideoFrame(), QSize(4, 4)).isNull());
    // The frame is readable here; the empty target size alone must lead to a null image.
    EXPECT_TRUE(
        ScaledRgbOfVideoFrame(YuvFrame(QVideoFrameFormat::Format_NV12, 4, 4, 128, 128), QSize())
            .isNull());
}

} // namespace
