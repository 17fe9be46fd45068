#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/decode/gray_image.h"

// A seeded set of camera-like pictures of QR codes, each spoilt in one way (blur, noise,
// rotation, perspective, low contrast, uneven light, JPEG artefacts, small modules, several
// codes), with the texts that a perfect reader returns.

enum class Spoil {
    Blur,
    Noise,
    Rotation,
    Perspective,
    LowContrast,
    UnevenLight,
    Jpeg,
    SmallModules,
    SeveralCodes,
    Count,            // the kinds above make the first set; the ones below the harder second set
    Inverted = Count, // light modules on a dark ground
    Tilt45,           // the paper tilted about 45 degrees away from the camera
    DamagedFinder,    // one finder pattern partly covered by a mark
    ScaledScreen,     // a screen scaled by 125 or 150 %: fractional modules, blended edges
    Printed,          // printed and photographed: perspective, blur, light, glare, noise, JPEG
    FinderDestroyed,  // one finder pattern largely covered: a sticker, a blot or a smear
    NarrowQuiet,      // a frame edge or print 1-2 modules from one side, or from two
    Curved,           // paper bent round a cylinder: module rows bow by up to about a module
    Dots,             // dark modules drawn as round dots, finder patterns kept square
    TurnedTilted,     // turned 30-45 degrees on the paper, the paper tilted about 45 degrees
    HighDensity,      // version 20 and up at 2.2-3 pixels per module, blurred, JPEG
    CodeInCode,       // a smaller code printed in the middle of a level-H code: two to read
    SteepShear,       // seen at about 70 degrees along a diagonal: a thin parallelogram
    TableEdge,        // a printed sheet on a table, shot steeply, the code by the frame's edge
    BullsEye,         // round finder patterns (rings and a disc) and round dot modules
    BentLabel,        // a white label on a dark ground, bent a little round a bottle or a box
    ScreenPhoto,      // a screen photographed: the code fills the frame, no quiet zone on one
                      // side, a solid black block over part of the data, the pixel grid shows
    HardCount
};

const char* SpoilName(Spoil spoil);

struct SyntheticImage {
    Spoil spoil;
    GrayImage image;
    std::vector<std::string> texts;
};

std::vector<SyntheticImage> MakeSyntheticSet(std::uint32_t seed, int count, int width = 640,
                                             int height = 480);

// The same for the harder kinds from Spoil::Inverted on, `count` images in turn.
std::vector<SyntheticImage> MakeHardSyntheticSet(std::uint32_t seed, int count, int width = 640,
                                                 int height = 480);

// A frame of the given size: a mildly noisy, softly lit background, with one code in the
// middle when withCode is set.
GrayImage MakeCameraFrame(int width, int height, bool withCode, std::uint32_t seed);

// The camera frame with its code (seed 11) under heavy sensor noise (Gaussian, sigma 40 levels,
// from `noiseSeed`): every row is full of runs that may start a finder pattern.
GrayImage MakeNoisyCameraFrame(int width, int height, std::uint32_t noiseSeed);

// Frames made to cost a reader as much as possible: a white frame whose top-left `patch` x
// `patch` pixels (the whole frame when larger) are tiled with finder-like patterns (7 x 7
// modules with a one-module gap, modules of `module` pixels). Every finder search must look at
// them, and any three of them look like the corners of one symbol.
GrayImage MakeFinderGridFrame(int width, int height, int module, int patch);

// A frame tiled with spoiled symbols at `module` pixels per module: finder, timing and format
// patterns intact, so that every one looks worth reading, but a third of the data modules
// flipped, so that none reads and each costs every retry a reader has. With `eraseFinder`
// each symbol's top-right finder is painted over as well, which sends a reader to guess
// corners from pairs.
GrayImage MakeSpoiledCodesFrame(int width, int height, int module, bool eraseFinder,
                                std::uint32_t seed);
