#pragma once

#include "decode/binary_image.h"
#include "decode/geometry.h"
#include "decode/module_bits.h"
#include "decode/module_mapping.h"

#include <optional>

// Reading module colours through a module mapping.

bool InImage(const BinaryImage& img, PointF p);

// Dark at an image point; points outside the image (or wild ones) are light.
bool DarkAt(const BinaryImage& img, PointF p);

// How a module's colour is taken: the pixel at its centre; the gray level interpolated there
// against the local threshold (finer for modules of one or two pixels and for blur); or the
// majority of five points around the centre, which rides over noise and a slightly misplaced
// grid; or the interpolated level less a share of its four neighbours' levels, which undoes
// the blur that a lens and JPEG spread from module to module at two or three pixels each.
enum class Taps { Centre, Between, Five, Deblurred };

ModuleBits Sample(const BinaryImage& img, const ModuleMapping& mapping, int size, Taps taps);

// Whether the three finder patterns (with their separators) appear where the mapping puts
// them: a cheap test that turns away chance triples and wild mappings before any real work.
// `skipped` names a finder not to check, as when it is known to be destroyed.
bool FindersInPlace(const BinaryImage& img, const ModuleMapping& mapping, int size,
                    std::optional<Corner> skipped = std::nullopt);
