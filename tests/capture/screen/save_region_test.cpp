// The captured region's bitmap file and its hand-off to the decoder.

#include "capture/screen/save_region.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>

namespace {

// Decodes by the file's byte order, so the checks hold on a host of either endianness. There is no
// bounds check: at + 4 must not pass the end of b, which is why the tests compare the size first.
quint32 U32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 U16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// A file that cannot be opened reads as an empty array, so a caller sees the failure as a wrong
// size.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 3 x 2 pixels, all different: top row red, green, blue; bottom row white, black, gray.
QImage SixPixels(QImage::Format format)
{
    // Painted at 32 bits first because setPixel takes a colour table index, not a colour, on
    // indexed images. Converting last lets one colour list serve all the formats.
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0),     qRgb(0, 255, 0), qRgb(0, 0, 255),
                            qRgb(255, 255, 255), qRgb(0, 0, 0),   qRgb(128, 128, 128)};
    // i runs along the rows: i = 4 lands in column 1 of row 1 and is black.
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image.convertToFormat(format);
}

// Two codes ("one", "two") as a screen region is grabbed: 32 bits a pixel.
QImage TwoCodes()
{
    return QImage(QStringLiteral(QRTOOL_FIXTURES_DIR "/qr-modes/two_plain.png"))
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Checks the steps one by one (MakeBitmapInfo for the header, BitmapPixels for the rows,
// WriteBitmapFile for the file), then SaveBitmap, which takes a picture to a file in a single
// call.
class SaveRegionTest : public QObject {
    Q_OBJECT

private slots:
    void storedDepthFollowsThePictures_data()
    {
        // These columns pair a source format with the depth expected in the bitmap. RGB666 and
        // ARGB8565 also take 24 bits a pixel in memory, so they belong with the 24-bit rows
        // although their channels are laid out differently.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bitCount");
        QTest::newRow("RGB888") << int(QImage::Format_RGB888) << 24;
        QTest::newRow("BGR888") << int(QImage::Format_BGR888) << 24;
        QTest::newRow("RGB666") << int(QImage::Format_RGB666) << 24;
        QTest::newRow("ARGB8565") << int(QImage::Format_ARGB8565_Premultiplied) << 24;
        QTest::newRow("RGB32") << int(QImage::Format_RGB32) << 32;
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << 32;
        QTest::newRow("RGB30") << int(QImage::Format_RGB30) << 32;
        QTest::newRow("RGB16") << int(QImage::Format_RGB16) << 32;
        QTest::newRow("8-bit indexed") << int(QImage::Format_Indexed8) << 32;
    }
    void storedDepthFollowsThePictures()
    {
        // 24-bit pictures keep their depth; every other is stored at 32 bits, and the rows
        // written are the picture itself, bottom row first.
        QFETCH(int, format);
        QFETCH(int, bitCount);
        const QImage image = SixPixels(static_cast<QImage::Format>(format));
        const std::optional<BitmapInfo> info = MakeBitmapInfo(image);
        QVERIFY(info);
        QCOMPARE(int(info->bitCount), bitCount);
        // Three pixels fill 12 bytes a row at either depth: 3 x 4 = 12, or 3 x 3 = 9 padded to 12.
        // The total is therefore 24 in all cases, and only the bitCount check tells the depths
        // apart.
        QCOMPARE(int(info->imageSize), int(BitmapRowBytes(3, bitCount)) * 2);
        const QByteArray pixels = BitmapPixels(image, *info);
        QCOMPARE(pixels.size(), int(info->imageSize));
        const int step = bitCount / 8;
        const int rowBytes = info->rowSize();
        // The reference is taken from the converted picture, not from the original colours,
        // because a format such as RGB16 has already rounded them.
        const QImage expected = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Row y of the picture sits at stored row 1 - y. At 24 bits, pixel (2, 0) starts
                // at 1 x 12 + 2 x 3 = 18.
                const char* at = pixels.constData() + (1 - y) * rowBytes + x * step;
                const QRgb want = expected.pixel(x, y);
                const char bgr[] = {char(qBlue(want)), char(qGreen(want)), char(qRed(want))};
                // The explicit length of 3 matters: colour bytes may be zero and would end a plain
                // string early.
                QCOMPARE(QByteArray(at, 3), QByteArray(bgr, 3));
                // At 32 bits the spare fourth byte is written as 0xff, even for sources without an
                // alpha channel.
                if (step == 4)
                    QCOMPARE(at[3], '\xff');
            }
            // Bytes 9 to 11 of a 24-bit row are padding and must be zero, not leftovers from
            // memory.
            if (step == 3)
                QCOMPARE(QByteArray(pixels.constData() + y * rowBytes + 9, 3), QByteArray(3, '\0'));
        }
    }

    void headerAndRowsOfA32BitPicture()
    {
        const QImage image = SixPixels(QImage::Format_ARGB32_Premultiplied);
        const std::optional<BitmapInfo> info = MakeBitmapInfo(image);
        QVERIFY(info);
        QCOMPARE(info->bitCount, 32);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cs.bmp"));
        QVERIFY(WriteBitmapFile(path, *info, BitmapPixels(image, *info)));
        const QByteArray file = ReadAll(path);
        // The pixels follow 54 header bytes, 14 for the file header and 40 for the info header, so
        // this file has 54 + 24 = 78 bytes.
        QCOMPARE(file.size(), 54 + 4 * 3 * 2);
        QCOMPARE(file.left(2), QByteArray("BM"));
        QCOMPARE(U32(file, 2), quint32(file.size()));
        QCOMPARE(U32(file, 10), 54u); // no colour table
        // The info header starts at 14 with its own size; the offsets below count from the start
        // of the file.
        QCOMPARE(U32(file, 14), 40u);
        QCOMPARE(U32(file, 18), 3u);
        QCOMPARE(U32(file, 22), 2u); // positive: bottom row first
        QCOMPARE(U16(file, 26), 1);
        QCOMPARE(U16(file, 28), 32);
        QCOMPARE(U32(file, 30), 0u);
        QCOMPARE(U32(file, 34), 24u);
        QCOMPARE(U32(file, 46), 0u);
        // The bottom row (white, black, gray) comes first, blue-green-red-x per pixel.
        QCOMPARE(file.mid(54, 3), QByteArray("\xff\xff\xff", 3));
        QCOMPARE(file.mid(58, 3), QByteArray("\x00\x00\x00", 3));
        QCOMPARE(file.mid(62, 3), QByteArray("\x80\x80\x80", 3));
        // The top row starts one 12-byte row later, at 54 + 12 = 66; its third pixel is at 66 + 8
        // = 74.
        QCOMPARE(file.mid(66, 3), QByteArray("\x00\x00\xff", 3)); // red
        QCOMPARE(file.mid(74, 3), QByteArray("\xff\x00\x00", 3)); // blue
        // What we write, a common reader reads back.
        QImage reread;
        QVERIFY(reread.load(path));
        QCOMPARE(reread.convertToFormat(QImage::Format_RGB32),
                 image.convertToFormat(QImage::Format_RGB32));
    }

    void a24BitPictureKeepsItsDepthWithPaddedRows()
    {
        const QImage image = SixPixels(QImage::Format_RGB888);
        const std::optional<BitmapInfo> info = MakeBitmapInfo(image);
        QVERIFY(info);
        QCOMPARE(info->bitCount, 24);
        QCOMPARE(info->imageSize, 12u * 2);
        const QByteArray pixels = BitmapPixels(image, *info);
        QCOMPARE(pixels.size(), 24);
        QCOMPARE(pixels.mid(0, 9), QByteArray("\xff\xff\xff\x00\x00\x00\x80\x80\x80", 9));
        // The second stored row starts at 12, not 9, because of the three padding bytes.
        QCOMPARE(pixels.mid(12, 9), QByteArray("\x00\x00\xff\x00\xff\x00\xff\x00\x00", 9));
    }

    void otherDepthsAreStoredAt32Bits_data()
    {
        // Depths on both sides of 24 and 32 bits. Conversion to 1 bit loses the colours, so only
        // the header fields and the byte count are compared here.
        QTest::addColumn<int>("format");
        QTest::newRow("16 bits") << int(QImage::Format_RGB16);
        QTest::newRow("8-bit gray") << int(QImage::Format_Grayscale8);
        QTest::newRow("1 bit") << int(QImage::Format_Mono);
        QTest::newRow("64 bits") << int(QImage::Format_RGBA64);
    }
    void otherDepthsAreStoredAt32Bits()
    {
        QFETCH(int, format);
        const QImage image = SixPixels(static_cast<QImage::Format>(format));
        const std::optional<BitmapInfo> info = MakeBitmapInfo(image);
        QVERIFY(info);
        QCOMPARE(info->bitCount, 32);
        // Indexed sources are expanded to full colours, so no colour table is announced.
        QCOMPARE(info->colorsUsed, 0u);
        QCOMPARE(BitmapPixels(image, *info).size(), 24);
    }

    // The result is an empty optional, so callers have to test it before dereferencing.
    void noHeaderForANullPicture() { QVERIFY(!MakeBitmapInfo(QImage())); }

    void savedRegionIsWrittenWhole()
    {
        const QImage codes = TwoCodes();
        // A fixture that fails to load is a null picture. Stopping here keeps the unchecked
        // dereference of MakeBitmapInfo below from touching an empty optional.
        QVERIFY(!codes.isNull());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cs.bmp"));
        // Zero means success; a failure comes back as an errno value, as the next test shows.
        QCOMPARE(SaveBitmap(path, *MakeBitmapInfo(codes), codes), 0);
        QCOMPARE(ReadAll(path).size(), 54 + 4 * codes.width() * codes.height());
        QCOMPARE(QImage(path).size(), codes.size());
    }

    void aFileThatCannotBeWrittenGivesItsReason()
    {
        const QImage codes = TwoCodes();
        QVERIFY(!codes.isNull());
        QTemporaryDir dir;
        // The directory "missing" is never created, so opening the file fails with ENOENT whatever
        // the user's rights are.
        const QString path = dir.filePath(QStringLiteral("missing/cs.bmp"));
        QCOMPARE(SaveBitmap(path, *MakeBitmapInfo(codes), codes), ENOENT);
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(SaveRegionTest)
#include "save_region_test.moc"
