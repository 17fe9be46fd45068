/*
 * Runs the desktop dialogs for picking a save name, confirming a replacement and picking a folder.
 * The save dialog asks nothing about overwriting, because the caller may still extend the name or
 * follow a link before it knows which file is written.
 */
#include "pages/generate/file_dialogs.h"

#include "platform/message.h"

#include <QDir>
#include <QFileDialog>

QString ChoosePictureSaveName(QWidget* parent)
{
    const QString jpeg = QStringLiteral("图片文件(*.jpg)");
    const QString png = QStringLiteral("PNG 图片(*.png)");
    const QString svg = QStringLiteral("SVG 矢量图(*.svg)");
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({jpeg, png, svg});
    dialog.selectNameFilter(jpeg);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(QStringLiteral("qr_pic"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString chosen = dialog.selectedFiles().constFirst();
    const QString filter = dialog.selectedNameFilter();
    // The JPEG filter gives no extension, so a name typed as "a.png" under it comes back
    // unchanged.
    const QString extension = filter == png   ? QStringLiteral(".png")
                              : filter == svg ? QStringLiteral(".svg")
                                              : QString();
    // Under the PNG filter "a" becomes "a.png", "a.PNG" stays, and "a.jpg" becomes "a.jpg.png".
    if (!extension.isEmpty() && !chosen.endsWith(extension, Qt::CaseInsensitive))
        chosen += extension;
    return chosen;
}

bool ConfirmReplace(QWidget* parent, const QString& path)
{
    const QString text =
        QStringLiteral("%1 已存在。\r\n要替换它吗？").arg(QDir::toNativeSeparators(path));
    return AskYesNo(parent, text);
}

QString ChooseSaveFolder(QWidget* parent, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("请选择文件保存目录"),
                                             startFolder, QFileDialog::ShowDirsOnly);
}
