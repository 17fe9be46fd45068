#include "app_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

QString& Dir()
{
    static QString dir;
    return dir;
}

QString& Shared()
{
    static QString dir;
    return dir;
}

QString WithoutTrailingSeparator(QString dir)
{
    // A folder in the root directory gives "/", which would double the separator.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    if (dir == QLatin1String("/"))
        dir.clear();
    return dir;
}

bool WritableByUser(const QString& dir)
{
    // access() asks with the real user id, the one whose files these are.
    return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

QString UserDataDir()
{
    // ~/.local/share/qrtool for the program, which names itself "qrtool" at start-up.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

QString AppDir()
{
    return Dir();
}

void ComputeAppDir(const QString& executableDir)
{
    const QString beside = QDir::cleanPath(executableDir);
    const bool installed =
        QFileInfo::exists(beside + QStringLiteral("/" QRTOOL_DESKTOP_ENTRY_FROM_BINDIR));
    Shared().clear();
    if (!installed && WritableByUser(beside)) {
        Dir() = WithoutTrailingSeparator(beside);
        return;
    }
    if (!installed)
        Shared() = WithoutTrailingSeparator(beside);
    const QString own = QDir::cleanPath(UserDataDir());
    if (!QFileInfo::exists(own) && QDir().mkpath(own))
        QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Dir() = WithoutTrailingSeparator(own);
}

void ComputeAppDir()
{
    ComputeAppDir(QCoreApplication::applicationDirPath());
}

void SetAppDir(const QString& dir)
{
    Dir() = dir;
}

QString SharedAppDir()
{
    return Shared();
}

void SetSharedAppDir(const QString& dir)
{
    Shared() = dir;
}

QString AppFile(const char* name)
{
    return Dir() + QString::fromUtf8(name);
}
