#include "app_dir.h"

#include <QCoreApplication>

namespace {

QString& Dir()
{
    static QString dir;
    return dir;
}

} // namespace

QString AppDir() { return Dir(); }

void ComputeAppDir()
{
    // An executable in the root directory gives "/", which would double the separator.
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    Dir() = dir;
}

void SetAppDir(const QString& dir) { Dir() = dir; }

QString AppFile(const char* name) { return Dir() + QString::fromUtf8(name); }
