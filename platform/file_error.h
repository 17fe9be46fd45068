#pragma once

#include <QString>

// The reason a file could not be written or read, in words for the user, from its errno value.
QString FileErrorReason(int error);

// The warning that a working file (AppDir()/name) could not be written, naming its folder and
// the reason; the caller adds what it means for the user.
QString WorkingFileNotWritten(const QString& name, int error);
