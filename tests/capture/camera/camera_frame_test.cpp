// The frame as it is written and handed to the decoder: file headers, the bottom-up 24-bit
// conversion and the choice of camera format.
#include "capture/camera/bgr_frame.h"
#include "capture/camera/camera_format.h"
#include "capture/camera/frame_file.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FrameFileHeader, MatchesTheBitmapLayoutByteForByte)
{
    // 3 x 2 pixels: rows of 9 bytes padded to 12, so 24 pixel bytes.
    // clang-format off
    const Bytes expected = {
        'B', 'M', 78, 0, 0, 0, // file type, file size 54 + 24
        0, 0, 0, 0,            // reserved
        54, 0, 0, 0,           // offset of the pixels
        40, 0, 0, 0,           // bitmap header size
        3, 0, 0, 0,            // width
        2, 0, 0, 0,            // height, positive: bottom row first
        1, 0, 24, 0,           // planes, bits per pixel
        0, 0, 0, 0,            // uncompressed
        24, 0, 0, 0,           // image size
        0, 0, 0, 0, 0, 0, 0, 0, // resolutions
        0, 0, 0, 0, 0, 0, 0, 0, // colours used, important colours
    };
    // clang-format on
    const auto header = FrameFileHeader(3, 2, 24);
    EXPECT_EQ(Bytes(header.begin(), header.end()), expected);
}

TEST(FrameFileHeader, WritesLargeSizesLittleEndian)
{
    // Rows of 1280 * 3 = 3840 bytes need no padding; 1024 of them make 3932160 bytes, 0x3C0000.
    const std::uint32_t pixels = 1280u * 3u * 1024u;
    const auto h = FrameFileHeader(1280, 1024, pixels);
    // The file size includes the 54 header bytes: 0x3C0000 + 0x36 = 0x3C0036, stored lowest byte
    // first.
    EXPECT_EQ(Bytes(h.begin() + 2, h.begin() + 6), (Bytes{0x36, 0x00, 0x3C, 0x00}));
    // Width and height sit side by side: 1280 is 0x0500 and 1024 is 0x0400, each in four bytes.
    EXPECT_EQ(Bytes(h.begin() + 18, h.begin() + 26), (Bytes{0x00, 0x05, 0, 0, 0x00, 0x04, 0, 0}));
    // The image size at offset 34 counts the pixel bytes alone, without the headers.
    EXPECT_EQ(Bytes(h.begin() + 34, h.begin() + 38), (Bytes{0x00, 0x00, 0x3C, 0x00}));
}

TEST(WriteFrameFile, WritesHeadersThenPixelsAndReplacesAnOlderFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ph.bmp");
    {
        // The inner block closes the old file before the writer runs. Its 500 bytes are longer
        // than the new 78, so a tail left behind would show in the size.
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write(QByteArray(500, 'x'));
    }
    const Bytes pixels(24, 0xAB);
    ASSERT_TRUE(WriteFrameFile(path, pixels.data(), pixels.size(), 3, 2));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const auto header = FrameFileHeader(3, 2, 24);
    ASSERT_EQ(written.size(), 78);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(header.data()), 54), written.left(54));
    EXPECT_EQ(written.mid(54), QByteArray(24, '\xAB'));
}

TEST(WriteFrameFile, FailsWhereTheFileCannotBeCreated)
{
    QTemporaryDir dir;
    const Bytes pixels(24, 0);
    // The writer does not create missing folders; it reports false.
    EXPECT_FALSE(
        WriteFrameFile(dir.filePath("missing/ph.bmp"), pixels.data(), pixels.size(), 3, 2));
}

// A 2 x 2 picture in a given format; pixels top-left, top-right, bottom-left, bottom-right.
QImage Picture(QImage::Format format)
{
    // Each channel value is different, so a swapped channel, column or row shows in the result.
    // The colours are opaque, which lets them pass through the premultiplied format unchanged.
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(10, 20, 30));
    image.setPixel(1, 0, qRgb(40, 50, 60));
    image.setPixel(0, 1, qRgb(70, 80, 90));
    image.setPixel(1, 1, qRgb(100, 110, 120));
    return image.convertToFormat(format);
}

class BgrConversion : public ::testing::TestWithParam<QImage::Format> {};

TEST_P(BgrConversion, StoresBlueGreenRedBottomRowFirstWithZeroPadding)
{
    const BgrFrame frame = ToBottomUpBgr(Picture(GetParam()));
    EXPECT_EQ(frame.width, 2);
    EXPECT_EQ(frame.height, 2);
    // The bottom-left pixel is red 70, green 80, blue 90, so the data starts 90, 80, 70. Two
    // pixels take 6 bytes and two zeros bring each row to 8.
    const Bytes expected = {
        90, 80, 70, 120, 110, 100, 0, 0, // bottom row, 6 bytes padded to 8
        30, 20, 10, 60,  50,  40,  0, 0, // top row
    };
    EXPECT_EQ(frame.pixels, expected);
}

// The stored bytes must not depend on the format the camera delivers, so each of these is checked
// against the same expected array.
INSTANTIATE_TEST_SUITE_P(SourceFormats, BgrConversion,
                         ::testing::Values(QImage::Format_RGB32, QImage::Format_ARGB32,
                                           QImage::Format_ARGB32_Premultiplied,
                                           QImage::Format_RGB888, QImage::Format_BGR888,
                                           QImage::Format_RGBX8888));

TEST(BgrConversionRows, PadsEveryWidthToFourBytes)
{
    // The row size is three times the width, rounded up to a multiple of four: width 4 gives 12
    // and needs no padding, 5 gives 15 and becomes 16, and 641 gives 1923 and becomes 1924.
    const struct {
        int width;
        int rowBytes;
    } cases[] = {{1, 4}, {3, 12}, {4, 12}, {5, 16}, {641, 1924}};
    for (const auto& c : cases) {
        QImage image(c.width, 3, QImage::Format_RGB32);
        // White pixels are all 255, so a zero in the padding cannot be a pixel byte that slipped
        // into it.
        image.fill(Qt::white);
        const BgrFrame frame = ToBottomUpBgr(image);
        // Stops the test on a wrong size, since the loops below index the pixels by the expected
        // row length.
        ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(c.rowBytes) * 3)
            << "width " << c.width;
        for (int row = 0; row < 3; ++row)
            for (int i = c.width * 3; i < c.rowBytes; ++i)
                EXPECT_EQ(frame.pixels[row * c.rowBytes + i], 0) << "width " << c.width;
    }
}

TEST(BgrConversionRows, NullPictureGivesEmptyFrame)
{
    const BgrFrame frame = ToBottomUpBgr(QImage());
    EXPECT_TRUE(frame.pixels.empty());
    EXPECT_EQ(frame.width, 0);
}

TEST(CameraFormat, PrefersTheLargestDecodableThenTheFasterFormat)
{
    // The expected value is an index into the offered list, or -1 when nothing fits. The limits
    // are 1280 by 1024 inclusive, checked for each side. Size comes before speed: 1280 by 1024 at
    // 5 frames wins over 1280 by 960 at 30. These rows name no pixel format, so the default one
    // has to count as usable.
    const struct {
        const char* what;
        std::vector<FormatChoice> formats;
        int expected;
    } cases[] = {
        {"nothing offered", {}, -1},
        {"only too large", {{1920, 1080, 30}, {1600, 1200, 15}}, -1},
        {"largest within the limits", {{640, 480, 30}, {1920, 1080, 30}, {1280, 720, 30}}, 2},
        {"limits are inclusive", {{1280, 1024, 5}, {1280, 960, 30}}, 0},
        {"one side too large", {{1281, 720, 30}, {800, 600, 30}}, 1},
        {"same size, faster wins", {{640, 480, 15}, {640, 480, 30}, {640, 480, 25}}, 1},
        {"broken sizes skipped", {{0, 0, 30}, {-1, 480, 30}, {320, 240, 30}}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferredFormatIndex(c.formats), c.expected) << c.what;
}

// What webcams offer: the same sizes in MJPEG, YUYV and a compressed stream Qt reports without a
// pixel format, which must never be chosen however large or fast it is.
TEST(CameraFormat, ChoosesOnlyFormatsQtCanConvert)
{
    constexpr auto kH264 = FramePixels::Unusable;
    constexpr auto kMjpeg = FramePixels::Mjpeg;
    constexpr auto kYuyv = FramePixels::Yuyv;
    constexpr auto kNv12 = FramePixels::OtherRaw;
    // The order of preference is usable formats within the limits, then size, then frame rate; a
    // common pixel format wins over another raw one of the same size and rate, and the first entry
    // wins a full tie. In the webcam set, entry 0 is unusable and entry 4 too large; entries 1 and
    // 2 share the largest size left, and 30 frames beat 10, so the answer is 2.
    const struct {
        const char* what;
        std::vector<FormatChoice> formats;
        int expected;
    } cases[] = {
        {"only a stream", {{640, 480, 30, kH264}}, -1},
        {"stream larger", {{1280, 720, 30, kH264}, {640, 480, 30, kYuyv}}, 1},
        {"stream faster", {{640, 480, 60, kH264}, {640, 480, 30, kMjpeg}}, 1},
        {"webcam set",
         {{1280, 720, 30, kH264},
          {1280, 720, 10, kYuyv},
          {1280, 720, 30, kMjpeg},
          {640, 480, 30, kYuyv},
          {1920, 1080, 30, kMjpeg}},
         2},
        {"common before other raw", {{800, 600, 30, kNv12}, {800, 600, 30, kYuyv}}, 1},
        {"other raw when larger", {{800, 600, 30, kNv12}, {640, 480, 30, kMjpeg}}, 0},
        {"first among equals", {{640, 480, 30, kYuyv}, {640, 480, 30, kMjpeg}}, 0},
        {"size before frame rate", {{1280, 720, 10, kYuyv}, {640, 480, 30, kMjpeg}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferredFormatIndex(c.formats), c.expected) << c.what;
}

} // namespace
