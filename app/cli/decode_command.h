#pragma once

#include <QByteArrayList>

// `qrtool decode [-e utf-8|gbk|hex] [-d] [-j N] FILE...`: prints the text of every QR code in
// the pictures, one line per code, in the order of the files. The files are decoded in
// parallel. Returns 0 when something was read, 1 when nothing, 2 when a file could not be read
// as a picture or the arguments are wrong (codes read from the other files are still printed).
int RunDecodeCommand(const QByteArrayList& arguments);
