#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes, or leaves it exactly as it was: the bytes go to a
// temporary file in the same folder, which is renamed over the target only after every byte
// has been written and flushed. True when the file now holds the bytes.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);
