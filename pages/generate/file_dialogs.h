#pragma once

#include <QString>

class QWidget;

// The desktop dialogs the generation pages open. Each returns an empty string on cancel.

// Save As for a generated picture: initial name "qr_pic", the filters "图片文件(*.jpg)" (chosen
// at first), "PNG 图片(*.png)" and "SVG 矢量图(*.svg)". With the JPEG filter the name comes back
// as entered (the page adds ".jpg"); with the PNG or SVG filter it ends in ".png" or ".svg",
// which is added when missing. Does not confirm overwriting itself: the caller asks about the
// file it will really write.
QString ChoosePictureSaveName(QWidget* parent);

// Asks whether the existing file at path may be replaced.
bool ConfirmReplace(QWidget* parent, const QString& path);

// The folder browser "请选择文件保存目录", starting at startFolder; only folders can be picked.
QString ChooseSaveFolder(QWidget* parent, const QString& startFolder);
