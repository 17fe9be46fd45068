#include "interface_settings.h"

#include "platform/app_dir.h"
#include "platform/atomic_file.h"
#include "platform/options_file.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

QString SettingsPath()
{
    return AppFile("/pa.dat");
}

const QString kEnabledKey = QStringLiteral("interface/enabled");

} // namespace

InterfaceSettings& CurrentSettings()
{
    static InterfaceSettings settings = DefaultSettings();
    return settings;
}

InterfaceSettings DefaultSettings()
{
    InterfaceSettings settings{};
    SetAddressText(settings, "127.0.0.1");
    settings.port = 4664;
    settings.repeatInterval = 1;
    return settings;
}

QByteArray AddressText(const InterfaceSettings& settings)
{
    const auto* end =
        static_cast<const char*>(std::memchr(settings.address, 0, sizeof settings.address));
    const qsizetype length = end ? end - settings.address : qsizetype(sizeof settings.address);
    return QByteArray(settings.address, length);
}

void SetAddressText(InterfaceSettings& settings, const QByteArray& text)
{
    std::memset(settings.address, 0, sizeof settings.address);
    const qsizetype length = std::min<qsizetype>(text.size(), sizeof settings.address - 1);
    std::memcpy(settings.address, text.constData(), length);
}

QByteArray SerializeSettings(const InterfaceSettings& settings)
{
    QByteArray bytes(kSettingsFileSize, '\0');
    std::memcpy(bytes.data(), settings.address, sizeof settings.address);
    qToLittleEndian<qint32>(settings.port, bytes.data() + 16);
    qToLittleEndian<qint32>(settings.repeatInterval, bytes.data() + 20);
    return bytes;
}

InterfaceSettings DeserializeSettings(const QByteArray& bytes)
{
    InterfaceSettings settings{};
    std::memcpy(settings.address, bytes.constData(), sizeof settings.address);
    settings.port = qFromLittleEndian<qint32>(bytes.constData() + 16);
    settings.repeatInterval = qFromLittleEndian<qint32>(bytes.constData() + 20);
    return settings;
}

int LoadSettings()
{
    // Read without following a link or waiting on a FIFO put in its place. A copy whose own
    // folder it may not write (a shared portable copy) starts from the pa.dat beside it until
    // the user saves settings of their own.
    std::string bytes;
    int error =
        ReadWorkingFile(QFile::encodeName(SettingsPath()).toStdString(), kSettingsFileSize, bytes);
    if (error == ENOENT && !SharedAppDir().isEmpty())
        error = ReadWorkingFile(QFile::encodeName(SharedAppDir() + "/pa.dat").toStdString(),
                                kSettingsFileSize, bytes);
    if (error != 0)
        return -1;
    if (bytes.size() != std::size_t(kSettingsFileSize))
        return 0;
    CurrentSettings() = DeserializeSettings(QByteArray(bytes.data(), qsizetype(bytes.size())));
    return 1;
}

int SaveSettings()
{
    // Written aside and renamed into place, so a failed save never truncates the stored file.
    const int error = WriteFileAtomically(SettingsPath(), SerializeSettings(CurrentSettings()),
                                          FileRole::WorkingFile);
    errno = error;
    return error == 0 ? 1 : -1;
}

bool LoadInterfaceEnabled()
{
    // A file that cannot be read says nothing, and nothing is sent on nothing.
    return LoadOption(kEnabledKey, false).toBool();
}

int SaveInterfaceEnabled(bool enabled)
{
    return SaveOption(kEnabledKey, enabled);
}
