#pragma once

#include <QImage>
#include <QImageReader>
#include <QPointF>
#include <QString>

#include <array>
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
    std::vector<DecodeResult> records; // at most the maxResults asked for
    std::vector<std::int32_t> ecis;    // each record's ECI designator, as DecodeOutcome's
    // Each record's symbol in the coordinates of the gray picture decoded, whichever reading
    // found it: its four outer corners, as DecodeOutcome's outlines, and its centre.
    std::vector<std::array<QPointF, 4>> outlines;
    std::vector<QPointF> centres;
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
    TooLarge,    // more pixels than can be read in the memory allowed
};

// Pictures larger than this on their long side are shown as a reduced copy and decoded from a
// gray picture at full resolution: a 48 MP photo in colour would take 190 MB to show.
inline constexpr int kShownLongSide = 4096;
// The memory a picture may take while it is read, in MB (Qt's allocation limit is raised to it):
// a picture of another format than JPEG is read in colour at full size, 4 bytes a pixel, so up to
// 134 MP of 8 bits a channel; a JPEG is read straight to gray.
inline constexpr int kPictureMemoryMB = 512;
// The largest gray picture decoded, in pixels (256 MB): a larger JPEG is read at a half, a quarter
// or an eighth of its size, the largest of these that fits.
inline constexpr qint64 kMaxGrayPixels = qint64(256) << 20;

struct LoadedPicture {
    // The picture to show: for one larger than kShownLongSide on its long side, a colour copy
    // reduced to it (null when it was loaded for decoding only).
    QImage image;
    PictureError error = PictureError::None;
    // The format its contents were recognised as ("jpeg", "bmp"), also when its data then
    // turned out to be damaged; empty when no format was recognised.
    QByteArray format;
    // When not null, the Format_Grayscale8 picture to decode, at full resolution (a JPEG too
    // large even in gray at a reduced one); when null, decode GrayPicture(image).
    QImage gray;
};

// What a picture is loaded for.
enum class PictureUse {
    ShowAndDecode, // a picture to show and one to decode
    DecodeOnly,    // only the one to decode (the command line): less memory and time
};

// Reads a picture file, recognising the format from its contents.
LoadedPicture LoadPicture(const QString& path, PictureUse use = PictureUse::ShowAndDecode);

// The same for a reader already set on a file or a buffer.
LoadedPicture ReadPicture(QImageReader& reader, PictureUse use = PictureUse::ShowAndDecode);

// The gray picture to decode of a picture loaded: its `gray`, or GrayPicture(image).
QImage DecodableGray(const LoadedPicture& loaded);

// The message for a picture that could not be had, naming the file (Chinese, then English).
QString PictureErrorText(PictureError error, const QString& path);
