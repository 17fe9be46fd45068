#pragma once

#include <QImage>
#include <QImageReader>
#include <QString>

#include <atomic>
#include <vector>

#include "decode/decode_engine.h"

// Decoding of pictures of any size (files, dropped or pasted images) with the same engine as
// camera frames and screen regions. The engine reads at most 1280 x 1024 pixels, so a larger
// picture is first scaled down to fit; when that finds nothing, the picture is read again at
// full resolution in overlapping tiles, which catches codes too small to survive the scaling.

// Which reading of the picture gave its records.
enum class PicturePass {
    Whole,  // the picture fits the engine as it is
    Scaled, // scaled down to fit
    Tiles,  // full-resolution tiles after the scaled picture gave nothing
};

struct PictureDecode {
    std::vector<DecodeResult> records;     // at most the maxResults asked for
    std::vector<std::int32_t> ecis;        // each record's ECI designator, as DecodeOutcome's
    PicturePass pass = PicturePass::Whole; // the last reading tried
    int tilesRead = 0;                     // tiles decoded (Tiles only)
    bool cancelled = false;                // stopped early on request; records may be missing
};

// Full-resolution tiles are this large (the engine's limit) and overlap by at least this much,
// so any code up to kTileOverlap pixels across lies wholly inside some tile.
inline constexpr int kTileOverlap = 400;

// The 8-bit gray picture the engine reads: each pixel reduced with GrayOf, transparent parts
// laid over white (a code with a transparent background would otherwise be dark on dark).
QImage GrayPicture(const QImage& picture);

// Decodes a gray (Format_Grayscale8) picture of any size. A symbol seen in two overlapping tiles
// (same bytes, version and level at the same place) is kept once; equal symbols at different
// places each give a record. The work of all its readings together is bounded, however large the
// picture and whatever it shows. When `cancelled` is given and set, the reading stops before the
// next tile. Safe on any thread; calls may overlap.
PictureDecode DecodeGrayPicture(const QImage& gray, int maxResults,
                                const std::atomic<bool>* cancelled = nullptr);

// Why a picture could not be had.
enum class PictureError {
    None,
    CannotOpen,  // missing or unreadable
    Folder,      // a folder, not a file
    NotAPicture, // no image format recognised, or the data is damaged
    TooLarge,    // more pixels than the loader allows in memory
};

struct LoadedPicture {
    QImage image;
    PictureError error = PictureError::None;
    // The format its contents were recognised as ("jpeg", "bmp"), also when its data then
    // turned out to be damaged; empty when no format was recognised.
    QByteArray format;
};

// Reads a picture file, recognising the format from its contents.
LoadedPicture LoadPicture(const QString& path);

// The same for a reader already set on a file or a buffer.
LoadedPicture ReadPicture(QImageReader& reader);

// The message for a picture that could not be had, naming the file (Chinese, then English).
QString PictureErrorText(PictureError error, const QString& path);
