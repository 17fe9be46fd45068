#pragma once

#include <QString>

class QWidget;

// The desktop dialogs the generation pages open. Each returns an empty string on cancel.

// Save As for a generated picture: initial name "qr_pic", filter "图片文件(*.jpg)", no default
// extension. Does not confirm overwriting itself: the caller asks about the file it will really
// write.
QString ChooseJpegSaveName(QWidget* parent);

// Asks whether the existing file at path may be replaced.
bool ConfirmReplace(QWidget* parent, const QString& path);

// The folder browser "请选择文件保存目录", starting at startFolder; only folders can be picked.
QString ChooseSaveFolder(QWidget* parent, const QString& startFolder);
