// The one bitmap writer behind ph.bmp and cs.bmp: every header byte in its place.
#include "platform/bitmap_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct HeaderCase {
    const char* what;
    BitmapInfo info;
    Bytes expected;
};

TEST(BitmapFileHeaders, EveryFieldAtItsOffsetLittleEndian)
{
    BitmapInfo screen; // a 3 x 2 region at 32 bits, as a screen capture stores it
    screen.width = 3;
    screen.height = 2;
    screen.bitCount = 32;
    screen.imageSize = 24;
    BitmapInfo odd; // every field set, so that none can hide behind a zero
    odd.width = 0x01020304;
    odd.height = -2;
    odd.planes = 0x0506;
    odd.bitCount = 24;
    odd.compression = 7;
    odd.imageSize = 0x00ABCDEF;
    odd.xPelsPerMeter = 2835;
    odd.yPelsPerMeter = 0x11223344;
    odd.colorsUsed = 9;
    odd.colorsImportant = 0x55667788;
    // clang-format off
    const HeaderCase cases[] = {
        {"screen region", screen, {
            'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // type, size 54 + 24, reserved, offset
            40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,           // header size, width, height
            1, 0, 32, 0, 0, 0, 0, 0, 24, 0, 0, 0,          // planes, bits, compression, image size
            0, 0, 0, 0, 0, 0, 0, 0,                        // resolutions
            0, 0, 0, 0, 0, 0, 0, 0}},                      // colours used, important
        {"every field", odd, {
            'B', 'M', 0x25, 0xCE, 0xAB, 0, 0, 0, 0, 0, 54, 0, 0, 0,
            40, 0, 0, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF,
            6, 5, 24, 0, 7, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0,
            0x13, 0x0B, 0, 0, 0x44, 0x33, 0x22, 0x11,
            9, 0, 0, 0, 0x88, 0x77, 0x66, 0x55}},
    };
    // clang-format on
    for (const HeaderCase& c : cases) {
        const auto headers = BitmapFileHeaders(c.info);
        EXPECT_EQ(Bytes(headers.begin(), headers.end()), c.expected) << c.what;
    }
}

TEST(WriteBitmapFile, HeadersThenThePixelsAsGiven)
{
    QTemporaryDir dir;
    BitmapInfo info;
    info.width = 3;
    info.height = 2;
    info.bitCount = 24;
    info.imageSize = 24;
    const Bytes pixels(24, 0x5A);
    const QString path = dir.filePath("ph.bmp");
    ASSERT_TRUE(WriteBitmapFile(path, info, pixels.data(), pixels.size()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const auto headers = BitmapFileHeaders(info);
    ASSERT_EQ(written.size(), 78);
    EXPECT_EQ(written.left(54), QByteArray(reinterpret_cast<const char*>(headers.data()), 54));
    EXPECT_EQ(written.mid(54), QByteArray(24, '\x5A'));

    EXPECT_FALSE(WriteBitmapFile(dir.filePath("missing/cs.bmp"), info, pixels.data(), 24));
}

} // namespace
