// The decode page's sound: the WAVE reader, the beep compiled into the program, and playing it
// where there is no audio output.
#include "platform/sound.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstdint>

namespace {

// Builds one RIFF chunk: four id bytes, the little-endian body size, the body, and a zero byte if
// the body is odd. The size leaves the padding out: "abc" is stored with size 3 but occupies 12
// bytes.
QByteArray Chunk(const char* id, const QByteArray& body)
{
    QByteArray chunk(id, 4);
    const auto size = qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(body.size()));
    chunk.append(reinterpret_cast<const char*>(&size), 4);
    chunk.append(body);
    if (body.size() % 2)
        chunk.append('\0');
    return chunk;
}

// Fills the 16-byte PCM format body at fixed offsets. Mono at 11025 Hz with 16 bits gives 11025 *
// 1 * 16 / 8 = 22050 bytes per second and 2 bytes per frame.
QByteArray Fmt(int formatTag, int channels, int rate, int bits)
{
    QByteArray body(16, '\0');
    qToLittleEndian<std::uint16_t>(formatTag, body.data());
    qToLittleEndian<std::uint16_t>(channels, body.data() + 2);
    qToLittleEndian<std::uint32_t>(rate, body.data() + 4);
    qToLittleEndian<std::uint32_t>(rate * channels * bits / 8, body.data() + 8);
    qToLittleEndian<std::uint16_t>(channels * bits / 8, body.data() + 12);
    qToLittleEndian<std::uint16_t>(bits, body.data() + 14);
    return Chunk("fmt ", body);
}

QByteArray Riff(const QByteArray& chunks)
{
    QByteArray file("RIFF");
    // Counts the four bytes of "WAVE" and the chunks, but not the eight bytes of id and size
    // before them.
    const auto size = qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(4 + chunks.size()));
    file.append(reinterpret_cast<const char*>(&size), 4);
    return file + "WAVE" + chunks;
}

} // namespace

class NotifySoundTest : public QObject {
    Q_OBJECT

private slots:
    void parseWav_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleBytes");

        const QByteArray samples("\x01\x02\x03\x04", 4);
        QTest::newRow("16-bit mono")
            << Riff(Fmt(1, 1, 11025, 16) + Chunk("data", samples)) << true << 11025 << 1 << 4;
        QTest::newRow("8-bit stereo")
            << Riff(Fmt(1, 2, 8000, 8) + Chunk("data", samples)) << true << 8000 << 2 << 4;
        // The three-byte body is followed by a padding byte; a reader that skips just three would
        // look for the next id one byte too early.
        QTest::newRow("odd chunk skipped")
            << Riff(Fmt(1, 1, 11025, 16) + Chunk("LIST", "abc") + Chunk("data", samples)) << true
            << 11025 << 1 << 4;
        // A 16-bit mono frame has two bytes, so of three bytes the last is dropped and two remain.
        QTest::newRow("partial last frame dropped")
            << Riff(Fmt(1, 1, 11025, 16) + Chunk("data", "\x01\x02\x03")) << true << 11025 << 1
            << 2;
        // Format tag 3 is IEEE floating point; the reader takes PCM, tag 1, in these rows.
        QTest::newRow("floating point")
            << Riff(Fmt(3, 1, 11025, 32) + Chunk("data", samples)) << false << 0 << 0 << 0;
        QTest::newRow("samples before format")
            << Riff(Chunk("data", samples) + Fmt(1, 1, 11025, 16)) << false << 0 << 0 << 0;
        // Two bytes are cut from the end, so the data chunk announces four bytes where two are
        // left.
        QTest::newRow("data past the end")
            << Riff(Fmt(1, 1, 11025, 16) + Chunk("data", samples)).chopped(2) << false << 0 << 0
            << 0;
        // The explicit length keeps the zero bytes, which would otherwise end the literal after
        // "RIFF".
        QTest::newRow("not a wave") << QByteArray("RIFF\0\0\0\0AVI ", 12) << false << 0 << 0 << 0;
        QTest::newRow("empty") << QByteArray() << false << 0 << 0 << 0;
    }

    void parseWav()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, valid);
        const std::optional<WavSound> sound = ParseWav(file);
        QCOMPARE(sound.has_value(), valid);
        // Rejected files yield no value, so going on would dereference an empty optional.
        if (!valid)
            return;
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, sampleBytes);
        QCOMPARE(sound->format.sampleRate(), rate);
        QCOMPARE(sound->format.channelCount(), channels);
        QCOMPARE(sound->samples.size(), sampleBytes);
    }

    void beepIsShortAudibleMonoPcm()
    {
        const std::optional<WavSound> beep = NotifySound();
        QVERIFY(beep);
        QCOMPARE(beep->format.sampleRate(), 11025);
        QCOMPARE(beep->format.channelCount(), 1);
        QCOMPARE(beep->format.sampleFormat(), QAudioFormat::Int16);
        // durationForBytes returns microseconds. At 22050 bytes per second, 4410 bytes come to 200
        // ms.
        const qint64 ms = beep->format.durationForBytes(beep->samples.size()) / 1000;
        QVERIFY2(ms >= 100 && ms <= 1000, qPrintable(QString::number(ms)));
        int peak = 0;
        // WAVE samples are little-endian on any host, hence the conversion. Widening to int before
        // abs matters for -32768, which has no positive counterpart in 16 bits.
        const auto* samples = reinterpret_cast<const qint16*>(beep->samples.constData());
        for (qsizetype i = 0; i < beep->samples.size() / 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(qFromLittleEndian(samples[i]))));
        // About a quarter of full scale, so silence or a barely audible tone fails.
        QVERIFY2(peak > 8000, qPrintable(QString::number(peak)));
    }

    void playsSilentlyWithoutAudioOutput()
    {
        if (!QMediaDevices::defaultAudioOutput().isNull())
            QSKIP("this machine has an audio output");
        // Turns every warning during this test into a failure, so it has to precede the first
        // call.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        PlayNotifySound();
        PlayNotifySound(); // again while the first would still play
        // Runs the event loop briefly, so that a warning raised later by queued work is caught as
        // well.
        QTest::qWait(50);
    }
};

QTEST_MAIN(NotifySoundTest)
#include "sound_test.moc"
