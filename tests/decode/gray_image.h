#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode_engine.h"

// Test helpers: gray images for the engine, and records as comparable text.

struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    GrayImageView View() const { return {pixels.data(), width, height}; }
};

// Rows from the top without gaps, one byte of luminance per pixel.
GrayImage GrayFromQImage(const QImage& image);

// "version/level/HEX" as in the fixtures' expected.tsv.
std::string RecordText(const DecodeResult& r);

// Lowercase-free hex of bytes.
std::string Hex(const std::string& bytes);

struct PointF;
class Perspective;
struct ModuleGrid;
struct QrSymbol;

// An encoded record drawn as the encoder draws its JPEG: moduleSize pixels per module, its quiet
// zone included.
GrayImage SymbolImage(const QrSymbol& symbol, int moduleSize);

// `text` encoded as QR Code at a version 1..40 and a level 1..4 (0: the encoder chooses) and
// drawn by SymbolImage. Throws std::runtime_error with the encoder's message when encoding fails,
// so that a test cannot pass on an empty image.
GrayImage EncodeSymbolImage(const std::string& text, int moduleSize, int version = 0,
                            int level = 0);

// A width x height image of one value.
GrayImage Blank(int width, int height, unsigned char value = 255);

// A module grid drawn black on white with moduleSize pixels per module and a quiet zone of
// `quiet` modules on each side.
GrayImage RenderModules(const ModuleGrid& grid, int moduleSize, int quiet = 4);

// Rotated clockwise by quarterTurns x 90 degrees.
GrayImage RotateQuarter(const GrayImage& image, int quarterTurns);

// Bilinear gray level of the image at a point in its own pixel coordinates (pixel centres at
// .5); white outside.
double SampleBilinear(const GrayImage& image, double x, double y);

// The mapping from a canvas onto which the image is drawn with its corners (top left, top
// right, bottom right, bottom left) at `corners` back to the image's pixel coordinates. False
// when the corners make no quadrilateral.
bool CanvasToImage(const GrayImage& image, const PointF corners[4], Perspective& back);

// The image drawn onto a white width x height canvas so that its corners (top left, top right,
// bottom right, bottom left) land on `corners`, sampled bilinearly.
GrayImage Warp(const GrayImage& image, int width, int height, const PointF corners[4]);

// The picture as a bottom-up colour bitmap, the layout cameras and screens deliver: blue, green,
// red and at 32 bits per pixel a fourth byte, each row padded to 4 bytes (padding 0xEE).
std::vector<unsigned char> BottomUpFrame(const GrayImage& picture, int bitsPerPixel,
                                         unsigned char fourth = 0);

// Copies image into canvas with its top-left pixel at (x, y); parts outside are cut off.
void Paste(GrayImage& canvas, const GrayImage& image, int x, int y);

// Compressed as JPEG at the given quality and decompressed again.
GrayImage JpegRoundTrip(const GrayImage& image, int quality);
