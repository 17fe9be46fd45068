#include "platform/sound.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>

#include <cstdint>
#include <cstring>

namespace {

std::uint32_t Read32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t Read16(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Audio sinks may drop what is still buffered when they stop, so the end of the beep is
// followed by silence that can be lost instead.
constexpr int kTailSilenceMs = 300;

// Plays one sound at a time; a new play restarts it. Lives as a child of the application so
// that it is gone before the audio back end is.
class NotifySoundPlayer : public QObject {
public:
    explicit NotifySoundPlayer(const WavSound& sound) : QObject(QCoreApplication::instance())
    {
        format_ = sound.format;
        data_ = sound.samples;
        data_.append(QByteArray(format_.bytesForDuration(kTailSilenceMs * 1000),
                                format_.sampleFormat() == QAudioFormat::UInt8 ? '\x80' : '\0'));
    }

    void play()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return;
        if (!sink_ || device_ != device) {
            delete sink_;
            device_ = device;
            sink_ = new QAudioSink(device_, format_, this);
        }
        sink_->stop();
        buffer_.close();
        buffer_.setData(data_);
        buffer_.open(QIODevice::ReadOnly);
        sink_->start(&buffer_);
    }

private:
    QAudioFormat format_;
    QByteArray data_;
    QAudioDevice device_;
    QPointer<QAudioSink> sink_;
    QBuffer buffer_;
};

} // namespace

std::optional<WavSound> ParseWav(const QByteArray& file)
{
    const char* d = file.constData();
    const qsizetype size = file.size();
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return std::nullopt;

    std::optional<QAudioFormat> format;
    qsizetype at = 12;
    while (at + 8 <= size) {
        const char* chunk = d + at;
        const qsizetype length = Read32(chunk + 4);
        if (length > size - at - 8)
            return std::nullopt; // a chunk running past the end of the file
        const char* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || Read16(body) != 1) // PCM only
                return std::nullopt;
            const int channels = Read16(body + 2);
            const int rate = static_cast<int>(Read32(body + 4));
            const int bits = Read16(body + 14);
            if (channels < 1 || rate <= 0 || (bits != 8 && bits != 16))
                return std::nullopt;
            QAudioFormat f;
            f.setSampleRate(rate);
            f.setChannelCount(channels);
            f.setSampleFormat(bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
            format = f;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format)
                return std::nullopt; // samples before their format
            const int frameBytes = format->bytesPerFrame();
            return WavSound{*format, QByteArray(body, length - length % frameBytes)};
        }
        at += 8 + length + (length & 1); // chunks are padded to even sizes
    }
    return std::nullopt;
}

std::optional<WavSound> NotifySound()
{
    QFile file(QStringLiteral(":/sound/beep.wav"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ParseWav(file.readAll());
}

namespace {

} // namespace

void PlayNotifySound()
{
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    static QPointer<NotifySoundPlayer> player;
    if (!player) {
        const std::optional<WavSound> sound = NotifySound();
        if (!sound)
            return;
        player = new NotifySoundPlayer(*sound);
    }
    player->play();
}
