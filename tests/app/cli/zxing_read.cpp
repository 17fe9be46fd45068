// An independent reader for the command line's pictures: prints the bytes of every QR code
// zxing-cpp finds in the picture file, each followed by a line break. Exit 1 when none.
#include <ZXing/ReadBarcode.h>

#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: zxing_read PICTURE\n", stderr);
        return 2;
    }
    const QImage gray =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        return 2;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    int found = 0;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        std::fwrite(result.bytes().data(), 1, result.bytes().size(), stdout);
        std::fputc('\n', stdout);
        ++found;
    }
    return found > 0 ? 0 : 1;
}
