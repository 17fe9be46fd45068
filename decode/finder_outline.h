#pragma once

#include "decode/binary_image.h"
#include "decode/geometry.h"

// The outline of one finder pattern: the four outer corners of its dark ring, found from the
// pattern's own edges. Three finders give twelve such corners, enough to pin a perspective
// down even when the symbol is both turned and strongly tilted and the three centres alone
// (an affine mapping) put the far side of the symbol modules off.

// The outer corners of the finder pattern centred near `centre` with modules of about
// `module` pixels, in turn round the pattern (which corner is which is left open). False when
// its edges cannot be traced.
bool FinderOutline(const BinaryImage& img, PointF centre, double module, PointF found[4]);

// The corners of an outline named by their offsets from the centre, (-3.5, -3.5), (3.5, -3.5),
// (3.5, 3.5), (-3.5, 3.5) modules, given `ex` and `ey`, rough image vectors of one module along
// the symbol's rows and columns: the naming that puts them nearest to where those place them.
void LabelOutline(const PointF found[4], PointF centre, PointF ex, PointF ey, PointF corners[4]);

// How badly the directions from finder `corner` to the other two finders run along the sides
// of its outline: 0 when each runs along one side, up to 2. The finder at a symbol's right
// angle scores lowest, even where strong perspective makes another corner look square.
double CornerMisfit(const PointF outline[4], PointF corner, PointF first, PointF second);
