#pragma once

#include <vector>

#include "decode/geometry.h"

// Where module coordinates (column, row; module centres at +0.5) fall in the image: one
// perspective for the whole symbol, or one per cell of a grid whose corners are alignment
// pattern centres, which follows a bent or distorted symbol more closely.
class ModuleMapping {
public:
    ModuleMapping() = default;
    explicit ModuleMapping(const Perspective& whole) : cells_{whole}, bounds_{} {}

    // A grid over module coordinates `bounds` (ascending, at least 2) in both axes, with the
    // image position of every grid point (row-major, bounds.size() squared). False when a cell
    // is degenerate.
    static bool FromGrid(const std::vector<double>& bounds, const std::vector<PointF>& points,
                         ModuleMapping& out);

    PointF Map(double column, double row) const;

private:
    std::vector<Perspective> cells_;
    std::vector<double> bounds_; // empty for a single perspective
};
