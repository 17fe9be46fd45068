/*
 * Checks how a picture file is loaded into CDisplayImage and painted, by drawing onto gray
 * canvases and sampling single pixels. Pictures are made in memory, turned into BMP bytes by
 * MakeBmp or into JPEG by Qt, written to a shared temporary directory and loaded back, so reading
 * and drawing are covered together. Red and blue corners reveal flipped rows or swapped channels,
 * and leftover gray shows where nothing was painted. PictureArea is tested last, as a widget that
 * paints a holder it does not own.
 */
#include "pages/display/display_image.h"
#include "pages/display/picture_area.h"
#include "platform/bitmap_writer.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>

#include <sys/stat.h>

namespace {

// Red and blue differ only in the outer channels, so a mix-up of BGR and RGB is seen at once. Gray
// appears in none of the pictures, which makes it the mark of an untouched canvas pixel.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kGray = qRgb(128, 128, 128);

// A BMP as the capture paths write it: bottom-up rows of BGR (24 bits, padded to 4 bytes) or
// BGRX (32 bits, the fourth byte 0 as a screen grab leaves it).
QByteArray MakeBmp(const QImage& image, int bitsPerPixel)
{
    BitmapInfo info;
    info.width = image.width();
    info.height = image.height();
    info.bitCount = std::uint16_t(bitsPerPixel);
    info.imageSize = std::uint32_t(info.rowSize() * info.height);
    const int bytesPerPixel = bitsPerPixel / 8;
    // Bytes per row including padding: 9 pixels at 24 bits need 27 bytes and take 28, while at 32
    // bits the 36 bytes need none.
    const int stride = info.rowSize();
    const auto headers = BitmapFileHeaders(info);
    QByteArray out(reinterpret_cast<const char*>(headers.data()), qsizetype(headers.size()));
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            row.append(char(qBlue(pixel)));
            row.append(char(qGreen(pixel)));
            row.append(char(qRed(pixel)));
            if (bytesPerPixel == 4)
                row.append(char(0));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        out.append(row);
    }
    return out;
}

// A picture whose corners tell orientation apart: red top-left, blue bottom-right, green
// elsewhere. Odd width so BMP rows need padding.
QImage CornerPicture()
{
    QImage image(9, 6, QImage::Format_RGB32);
    image.fill(kGreen);
    // Fills two 3 by 3 blocks at once: red covers x 0 to 2 and y 0 to 2, and blue, mirrored both
    // ways, x 6 to 8 and y 3 to 5.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            image.setPixel(x, y, kRed);
            image.setPixel(8 - x, 5 - y, kBlue);
        }
    return image;
}

// Compares each color channel and ignores alpha. The default tolerance leaves room for JPEG loss.
bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The file is closed on return, so its bytes are flushed before anything loads it. A failed check
// marks the test as failed but returns only from this helper.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QImage Canvas(QSize size)
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(kGray);
    return canvas;
}

} // namespace

class DisplayImageTest : public QObject {
    Q_OBJECT

private slots:
    void readsCaptureAndGeneratorFiles_data();
    void readsCaptureAndGeneratorFiles();
    void missingFileKeepsPicture();
    void nonImageFileEmptiesHolder();
    void drawStretchesWithoutLetterbox();
    void zeroRectangleDrawsNaturalSizeAtOrigin();
    void pictureAreaDrawsOnlyWhenShown();

private:
    // One directory serves the whole run, so tests keep their file names distinct; the link and
    // the FIFO could not be created over an existing name.
    QTemporaryDir dir_;
};

void DisplayImageTest::readsCaptureAndGeneratorFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("24-bit camera bmp") << MakeBmp(CornerPicture(), 24) << "ph.bmp";
    QTest::newRow("32-bit screen bmp") << MakeBmp(CornerPicture(), 32) << "cs.bmp";
    // A large scale keeps JPEG ringing away from the sampled corners.
    QByteArray jpeg;
    {
        // Ten times the size turns each colored corner into a 30 by 30 block and keeps the 3:2
        // shape.
        QImage big = CornerPicture().scaled(90, 60);
        QFile file(dir_.filePath("tmp.jpg"));
        QVERIFY(big.save(dir_.filePath("tmp.jpg"), "JPG", 98));
        QVERIFY(file.open(QIODevice::ReadOnly));
        jpeg = file.readAll();
    }
    QTest::newRow("jpeg") << jpeg << "qr.jpg";
    // Content decides, not the name.
    QTest::newRow("bmp named jpg") << MakeBmp(CornerPicture(), 24) << "odd.jpg";
}

void DisplayImageTest::readsCaptureAndGeneratorFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    const QString path = dir_.filePath(name);
    WriteFile(path, bytes);

    CDisplayImage holder;
    QVERIFY(holder.LoadFile(path));
    QVERIFY(!holder.IsEmpty());
    const QSize size = holder.NaturalSize();
    // Holds for the BMP rows, 9 x 2 = 6 x 3, and for the enlarged JPEG, 90 x 2 = 60 x 3.
    QCOMPARE(size.width() * 2, size.height() * 3);

    // Drawn into a canvas of its own size, red must be top-left and blue bottom-right: a
    // bottom-up BMP read upside down, or an alpha of 0 taken as transparent, fails here.
    QImage canvas = Canvas(size);
    QPainter painter(&canvas);
    holder.DrawInto(painter, QRect(QPoint(0, 0), size));
    painter.end();
    QVERIFY2(Near(canvas.pixel(0, 0), kRed), qPrintable(QString::number(canvas.pixel(0, 0), 16)));
    QVERIFY(Near(canvas.pixel(size.width() - 1, size.height() - 1), kBlue));
    QVERIFY(Near(canvas.pixel(size.width() / 2, size.height() / 2), kGreen));
}

void DisplayImageTest::missingFileKeepsPicture()
{
    const QString path = dir_.filePath("keep.bmp");
    WriteFile(path, MakeBmp(CornerPicture(), 24));
    CDisplayImage holder;
    QVERIFY(holder.LoadFile(path));

    // A missing file gives false and must leave the earlier picture as it was, unlike a readable
    // file with unusable content, which empties the holder.
    QVERIFY(!holder.LoadFile(dir_.filePath("does-not-exist.jpg")));
    QCOMPARE(holder.NaturalSize(), QSize(9, 6));
    QImage canvas = Canvas(QSize(9, 6));
    QPainter painter(&canvas);
    holder.DrawInto(painter, QRect(0, 0, 9, 6));
    painter.end();
    QCOMPARE(canvas.pixel(0, 0), kRed);

    // Nor is what stands in a file's place followed or waited on: a link to a picture, a FIFO
    // with no writer.
    const QString other = dir_.filePath("other.bmp");
    WriteFile(other, MakeBmp(CornerPicture(), 32));
    QVERIFY(QFile::link(other, dir_.filePath("link.bmp")));
    QVERIFY(!holder.LoadFile(dir_.filePath("link.bmp")));
    QVERIFY(::mkfifo(QFile::encodeName(dir_.filePath("fifo.bmp")).constData(), 0600) == 0);
    QVERIFY(!holder.LoadFile(dir_.filePath("fifo.bmp")));
    QCOMPARE(holder.NaturalSize(), QSize(9, 6));
}

void DisplayImageTest::nonImageFileEmptiesHolder()
{
    const QString picture = dir_.filePath("before.bmp");
    WriteFile(picture, MakeBmp(CornerPicture(), 24));
    const QString text = dir_.filePath("not-an-image.jpg");
    WriteFile(text, "plain text, not a picture");
    const QString truncated = dir_.filePath("truncated.bmp");
    // Twenty bytes end inside the BMP headers: 14 of file header and 6 of the next, with no
    // pixels.
    WriteFile(truncated, MakeBmp(CornerPicture(), 24).left(20));

    for (const QString& bad : {text, truncated}) {
        CDisplayImage holder;
        QVERIFY(holder.LoadFile(picture));
        // The result is true because the file was read; that it held no picture shows only in
        // IsEmpty() and the zero size.
        QVERIFY(holder.LoadFile(bad));
        QVERIFY(holder.IsEmpty());
        QCOMPARE(holder.NaturalSize(), QSize(0, 0));
        QImage canvas = Canvas(QSize(20, 20));
        QPainter painter(&canvas);
        holder.DrawInto(painter, QRect(0, 0, 20, 20));
        painter.end();
        QCOMPARE(canvas.pixel(10, 10), kGray);
    }
}

void DisplayImageTest::drawStretchesWithoutLetterbox()
{
    // Left half black, right half white, drawn into a tall rectangle.
    QImage twoTone(2, 1, QImage::Format_RGB32);
    twoTone.setPixel(0, 0, qRgb(0, 0, 0));
    twoTone.setPixel(1, 0, qRgb(255, 255, 255));
    const QString path = dir_.filePath("two.bmp");
    WriteFile(path, MakeBmp(twoTone, 24));
    CDisplayImage holder;
    QVERIFY(holder.LoadFile(path));

    QImage canvas = Canvas(QSize(100, 140));
    QPainter painter(&canvas);
    // Covers x 10 to 49 and y 20 to 119, since right() and bottom() of a QRect are the last pixels
    // inside. Keeping the 2:1 shape would fill only 40 by 20 of it.
    const QRect target(10, 20, 40, 100);
    holder.DrawInto(painter, target);
    painter.end();

    // Every corner of the rectangle is painted (a letterbox would leave gray bands above and
    // below), and nothing outside it.
    QCOMPARE(canvas.pixel(target.left(), target.top()), qRgb(0, 0, 0));
    QCOMPARE(canvas.pixel(target.left(), target.bottom()), qRgb(0, 0, 0));
    QCOMPARE(canvas.pixel(target.right(), target.top()), qRgb(255, 255, 255));
    QCOMPARE(canvas.pixel(target.right(), target.bottom()), qRgb(255, 255, 255));
    // Each source pixel becomes 20 columns, so x 29 is the last black one and x 30 the first
    // white. The exact colors also rule out smoothing across the edge.
    QCOMPARE(canvas.pixel(target.left() + 19, 70), qRgb(0, 0, 0));
    QCOMPARE(canvas.pixel(target.left() + 20, 70), qRgb(255, 255, 255));
    QCOMPARE(canvas.pixel(target.left() - 1, 70), kGray);
    QCOMPARE(canvas.pixel(target.right() + 1, 70), kGray);
    QCOMPARE(canvas.pixel(30, target.top() - 1), kGray);
    QCOMPARE(canvas.pixel(30, target.bottom() + 1), kGray);
}

void DisplayImageTest::zeroRectangleDrawsNaturalSizeAtOrigin()
{
    const QString path = dir_.filePath("natural.bmp");
    WriteFile(path, MakeBmp(CornerPicture(), 24));
    CDisplayImage holder;
    QVERIFY(holder.LoadFile(path));

    QImage canvas = Canvas(QSize(30, 30));
    QPainter painter(&canvas);
    // An all-zero rectangle stands for the picture's own size at the origin: 9 by 6 pixels, so (8,
    // 5) is the last one painted, and (9, 5) and (8, 6) lie just outside.
    holder.DrawInto(painter, QRect(0, 0, 0, 0));
    painter.end();
    QCOMPARE(canvas.pixel(0, 0), kRed);
    QCOMPARE(canvas.pixel(8, 5), kBlue);
    QCOMPARE(canvas.pixel(9, 5), kGray);
    QCOMPARE(canvas.pixel(8, 6), kGray);

    CDisplayImage empty;
    QCOMPARE(empty.NaturalSize(), QSize(0, 0));
}

void DisplayImageTest::pictureAreaDrawsOnlyWhenShown()
{
    const QString path = dir_.filePath("area.bmp");
    WriteFile(path, MakeBmp(CornerPicture(), 24));
    CDisplayImage holder;
    QVERIFY(holder.LoadFile(path));

    PictureArea area(&holder);
    area.resize(120, 90);
    const QRect inside = area.contentsRect();
    QVERIFY(inside.width() < 120); // the border stays outside the picture

    // The picture is loaded but not yet switched on, so it must not appear. grab() renders the
    // widget without it being shown on screen.
    QImage hidden = area.grab().toImage();
    QVERIFY(!Near(hidden.pixel(inside.topLeft()), kRed, 10));

    area.setPictureShown(true);
    QImage shown = area.grab().toImage();
    QVERIFY(Near(shown.pixel(inside.topLeft()), kRed, 10));
    QVERIFY(Near(shown.pixel(inside.bottomRight()), kBlue, 10));
    QVERIFY(Near(shown.pixel(inside.center()), kGreen, 10));
    QVERIFY(!Near(shown.pixel(0, 0), kRed, 10));

    // Switching off hides the picture although the holder still has it.
    area.setPictureShown(false);
    QImage blanked = area.grab().toImage();
    QVERIFY(!Near(blanked.pixel(inside.topLeft()), kRed, 10));
}

QTEST_MAIN(DisplayImageTest)
#include "display_image_test.moc"
