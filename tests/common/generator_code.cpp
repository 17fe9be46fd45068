/*
 * Feeds the segments in order into one libqrencode input, encodes it as a single symbol and paints
 * the dark modules as squares on a white picture.
 */
#include "tests/common/generator_code.h"

#include "tests/common/picture_samples.h"

#include <QPainter>

#include <qrencode.h>

QImage GeneratorCodePicture(const std::vector<GeneratorSegment>& segments)
{
    QRinput* input = QRinput_new2(0, QR_ECLEVEL_M);
    if (!input)
        return {};
    bool ok = true;
    for (const GeneratorSegment& segment : segments) {
        const QRencodeMode mode = segment.mode == GeneratorMode::Kanji ? QR_MODE_KANJI : QR_MODE_8;
        // The ECI header goes in before the bytes it governs. After one refusal ok stays false, so
        // nothing more is appended.
        ok = ok && (segment.eci < 0 || QRinput_appendECIheader(input, unsigned(segment.eci)) == 0);
        ok = ok &&
             QRinput_append(input, mode, int(segment.bytes.size()),
                            reinterpret_cast<const unsigned char*>(segment.bytes.constData())) == 0;
    }
    QRcode* code = ok ? QRcode_encodeInput(input) : nullptr;
    QRinput_free(input);
    if (!code)
        return {};
    constexpr int kModule = 4, kQuiet = 4;
    // A symbol 21 modules wide gives (21 + 8) * 4 = 116 pixels a side.
    QImage picture =
        WhitePicture((code->width + 2 * kQuiet) * kModule, (code->width + 2 * kQuiet) * kModule);
    QPainter painter(&picture);
    // Only the lowest bit of a module's byte tells dark from light.
    for (int row = 0; row < code->width; ++row)
        for (int column = 0; column < code->width; ++column)
            if (code->data[row * code->width + column] & 1)
                painter.fillRect((kQuiet + column) * kModule, (kQuiet + row) * kModule, kModule,
                                 kModule, Qt::black);
    QRcode_free(code);
    return picture;
}
