#pragma once

#include <QString>

// The directory of the running executable, without a trailing separator. Every fixed file of
// the program lives there: AppDir() + "/pa.dat", "/qr.jpg", "/ph.bmp", "/cs.bmp".
QString AppDir();

// Computes AppDir from the executable's location. Called once at start-up.
void ComputeAppDir();

// Points AppDir somewhere else, for tests.
void SetAppDir(const QString& dir);

// AppDir() + name, where name begins with "/".
QString AppFile(const char* name);
