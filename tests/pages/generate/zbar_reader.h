#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The raw data bytes of every QR code libzbar finds in an image file, read in binary mode so no
// character-set conversion touches them.
QList<QByteArray> ReadQrCodes(const QString& imagePath);
