#pragma once

#include <QString>

// The folder of the program's working files, without a trailing separator: AppDir() + "/pa.dat",
// "/qr.jpg", "/ph.bmp", "/cs.bmp". A copy run from a folder it may write (a build tree, a
// portable copy) keeps them beside the executable; an installed copy keeps them in the user's
// own data folder, so every user of the machine has separate files.
QString AppDir();

// Decides AppDir once at start-up from the running executable's folder.
void ComputeAppDir();

// The rule behind ComputeAppDir: executableDir when this user may write it and it is not an
// installed copy's bin folder (one with the program's desktop entry installed beside it, as
// <prefix>/share/applications), otherwise the per-user data folder
// (QStandardPaths::AppDataLocation), created with mode 0700 when missing. A folder that cannot
// be created is still chosen: the first write then fails and is reported with the path.
void ComputeAppDir(const QString& executableDir);

// Points AppDir somewhere else, for tests.
void SetAppDir(const QString& dir);

// The executable's folder when it was passed over for AppDir because this user may not write
// it (a shared portable copy): files left there, such as pa.dat, are starting values for a user
// who has none of their own. Empty otherwise (also for an installed copy).
QString SharedAppDir();
void SetSharedAppDir(const QString& dir);

// AppDir() + name, where name begins with "/".
QString AppFile(const char* name);

// The settings kept beside pa.dat that its fixed 24 bytes have no room for (the interface's
// on/off state, whether history is recorded), as an INI file read and written only through
// LoadOption and SaveOption (platform/options_file.h).
inline constexpr char kOptionsFile[] = "/qrtool.ini";
