#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

// Test pictures for the picture paths (files, drops, pastes, the command line): codes made by
// our encoder and drawn into ordinary colour pictures.

struct CodeToDraw {
    QByteArray bytes;
    int moduleSize = 4;   // pixels per module
    int version = 0;      // 0 automatic
    int level = 0;        // 1..4 = L..H, 0 automatic
    bool hanzi = false;   // GB 2312 text in Hanzi mode
    bool utf8Eci = false; // bytes headed by the ECI designator 26 (UTF-8)
};

// The symbol as an RGB32 picture, black on white, with a quiet zone of 4 modules. Null when the
// encoder refuses the bytes.
QImage CodePicture(const CodeToDraw& code);

// A white RGB32 picture of the given size.
QImage WhitePicture(int width, int height);

// A photo-like RGB32 picture: soft colour gradients, a few blurred shapes and pixel noise, the
// same for the same seed.
QImage PhotoLikePicture(int width, int height, std::uint32_t seed);

// Draws code into picture with its top-left corner at (x, y).
void PlaceCode(QImage& picture, const QImage& code, int x, int y);

struct PlacedCode {
    QImage code; // as CodePicture makes it
    QPoint at;   // its top-left corner in the picture
};

// A photo-like picture of any size with codes drawn in, written as a colour JPEG a row at a time
// (a 100 MP picture never lies whole in memory): PhotoLikePicture's look at an eighth of the
// size, enlarged, with pixel noise; the same for the same seed. False when the file cannot be
// written.
bool WritePhotoJpeg(const QString& path, int width, int height, std::uint32_t seed,
                    const std::vector<PlacedCode>& codes, int quality = 90);
