#include "pages/generate/file_dialogs.h"

#include "platform/message.h"

#include <QDir>
#include <QFileDialog>

QString ChooseJpegSaveName(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("图片文件(*.jpg)"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(QStringLiteral("qr_pic"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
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
