/*
 * Maps errno values to Chinese reasons, grouping those that mean the same to the user, and builds
 * the working-file warning around such a reason.
 */
#include "platform/file_error.h"

#include "platform/app_dir.h"

#include <QDir>

#include <cerrno>
#include <cstring>

QString FileErrorReason(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EACCES:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘只读");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EPERM:
        return QStringLiteral("文件只读或不允许替换");
    case ENOLINK:
        return QStringLiteral("链接指向的文件不存在");
    case ELOOP:
        return QStringLiteral("该位置是一个链接");
    case EEXIST:
        return QStringLiteral("该位置不是普通文件");
    case ENAMETOOLONG:
        return QStringLiteral("文件名过长");
    default:
        // Other codes get the system's own text, which arrives in the locale's encoding.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString WorkingFileNotWritten(const QString& name, int error)
{
    const QString folder = AppDir().isEmpty() ? QStringLiteral("/") : AppDir();
    // The three-argument arg() fills all places in one pass, so a "%2" inside name stays as it is.
    return QStringLiteral("无法写入工作文件 %1\n文件夹：%2\n原因：%3")
        .arg(name, QDir::toNativeSeparators(folder), FileErrorReason(error));
}
