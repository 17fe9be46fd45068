/*
 * Maps module coordinates to image points through a single perspective or, for a grid, through the
 * perspective of the cell the point falls in.
 */
#include "decode/module_mapping.h"

#include <algorithm>

bool ModuleMapping::FromGrid(const std::vector<double>& bounds, const std::vector<PointF>& points,
                             ModuleMapping& out)
{
    const std::size_t n = bounds.size();
    if (n < 2 || points.size() != n * n)
        return false;
    // Built aside and moved at the end, so a degenerate cell leaves out unchanged.
    ModuleMapping m;
    m.bounds_ = bounds;
    m.cells_.resize((n - 1) * (n - 1));
    for (std::size_t j = 0; j + 1 < n; ++j)
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // Both corner lists must go round the cell in the same order, as FromQuads pairs them
            // by index.
            const PointF src[4] = {{bounds[i], bounds[j]},
                                   {bounds[i + 1], bounds[j]},
                                   {bounds[i + 1], bounds[j + 1]},
                                   {bounds[i], bounds[j + 1]}};
            const PointF dst[4] = {points[j * n + i], points[j * n + i + 1],
                                   points[(j + 1) * n + i + 1], points[(j + 1) * n + i]};
            if (!Perspective::FromQuads(src, dst, m.cells_[j * (n - 1) + i]))
                return false;
        }
    out = std::move(m);
    return true;
}

PointF ModuleMapping::Map(double column, double row) const
{
    if (cells_.empty())
        return {-1, -1};
    if (bounds_.empty())
        return cells_[0].Map(column, row);
    const std::size_t cellsPerSide = bounds_.size() - 1;
    // Coordinates beyond the grid use the nearest end cell, which extrapolates. With bounds 6, 20,
    // 32, both 20 and 40 give cell 1, and 3 gives cell 0.
    auto cellOf = [&](double v) {
        std::size_t i = 0;
        while (i + 1 < cellsPerSide && v >= bounds_[i + 1])
            ++i;
        return i;
    };
    return cells_[cellOf(row) * cellsPerSide + cellOf(column)].Map(column, row);
}
