#pragma once

#include <QAudioFormat>
#include <QByteArray>

#include <optional>

// The sound played when a decode has found something: the program's own short beep (mono,
// 11,025 Hz, 16-bit PCM). Returns at once; the sound plays to its end unless the next call
// restarts it. Silent, without an error, where there is no audio output. Window thread only.
void PlayNotifySound();

// The samples and format of an uncompressed PCM WAVE file.
struct WavSound {
    QAudioFormat format;
    QByteArray samples;
};

// Reads a RIFF WAVE file of 8- or 16-bit PCM; nullopt for anything else or a damaged file.
std::optional<WavSound> ParseWav(const QByteArray& file);

// The beep as compiled into the program.
std::optional<WavSound> NotifySound();
