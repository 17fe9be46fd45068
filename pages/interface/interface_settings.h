#pragma once

#include <QByteArray>

#include <cstdint>

// Where decoded information is to be sent, and how often it is repeated. Loaded at start-up,
// edited on the data-interface page, stored in AppDir() + "/pa.dat".
struct InterfaceSettings {
    char address[16];            // dotted IPv4 text, zero-terminated when shorter than 16
    std::int32_t port;           // UDP port of the receiver
    std::int32_t repeatInterval; // as typed on the page (at most two digits there)
};

inline constexpr int kSettingsFileSize = 24;

// The process-wide settings record. Window thread only.
InterfaceSettings& CurrentSettings();

// "127.0.0.1", 4664, 1.
InterfaceSettings DefaultSettings();

// The address text: up to the first zero byte, and never more than the 16 bytes of the field.
QByteArray AddressText(const InterfaceSettings& settings);

// Stores text as the address: at most 15 bytes, zero-terminated, the rest of the field zeroed.
void SetAddressText(InterfaceSettings& settings, const QByteArray& text);

// The 24-byte file image: address field, port and interval little-endian.
QByteArray SerializeSettings(const InterfaceSettings& settings);
InterfaceSettings DeserializeSettings(const QByteArray& bytes); // bytes must be 24 long

// Reads AppDir() + "/pa.dat" into CurrentSettings(), or, when there is none, the pa.dat beside
// the executable of a copy that keeps its files elsewhere (SharedAppDir). 1 when read; 0 when
// the file's length is not 24 bytes (nothing changes); -1 when it cannot be opened or read.
int LoadSettings();

// Writes CurrentSettings() to AppDir() + "/pa.dat". 1 when written, -1 otherwise with errno
// saying why. The file is replaced atomically, so a failed save leaves the previous file as it
// was.
int SaveSettings();

// Whether "启用接口" is on, kept in AppFile(kOptionsFile) so that pa.dat keeps its 24 bytes.
// Off when never stored or when the file cannot be read. SaveInterfaceEnabled returns 0 or the
// errno value that kept it from being stored.
bool LoadInterfaceEnabled();
[[nodiscard]] int SaveInterfaceEnabled(bool enabled);
