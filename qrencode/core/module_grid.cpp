#include "qrencode/core/module_grid.h"

#include <algorithm>
#include <cstdlib>

#include "qrencode/core/qr_tables.h"

namespace {

void SetModule(ModuleGrid& grid, int row, int column, std::uint8_t kind, bool dark)
{
    grid.at(row, column) = std::uint8_t(kind | (dark ? ModuleDark : 0));
}

void PlaceFinder(ModuleGrid& grid, int top, int left)
{
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            const int ring = std::max(std::abs(r - 3), std::abs(c - 3));
            SetModule(grid, top + r, left + c, ModulePattern, ring != 2);
        }
}

void PlaceAlignment(ModuleGrid& grid, int centreRow, int centreColumn)
{
    for (int r = -2; r <= 2; ++r)
        for (int c = -2; c <= 2; ++c) {
            const int ring = std::max(std::abs(r), std::abs(c));
            SetModule(grid, centreRow + r, centreColumn + c, ModulePattern, ring != 1);
        }
}

} // namespace

void PlaceFunctionPatterns(ModuleGrid& grid, int version)
{
    const int size = grid.size;
    for (int i = 0; i < size; ++i) {
        SetModule(grid, 6, i, ModuleReserved, i % 2 == 0);
        SetModule(grid, i, 6, ModuleReserved, i % 2 == 0);
    }

    PlaceFinder(grid, 0, 0);
    PlaceFinder(grid, 0, size - 7);
    PlaceFinder(grid, size - 7, 0);

    for (int i = 0; i < 8; ++i) {
        SetModule(grid, 7, i, ModulePattern, false);
        SetModule(grid, i, 7, ModulePattern, false);
        SetModule(grid, 7, size - 1 - i, ModulePattern, false);
        SetModule(grid, i, size - 8, ModulePattern, false);
        SetModule(grid, size - 8, i, ModulePattern, false);
        SetModule(grid, size - 1 - i, 7, ModulePattern, false);
    }

    const auto centres = AlignmentCoordinates(version);
    for (std::uint8_t y : centres)
        for (std::uint8_t x : centres)
            if (!(grid.at(y, x) & ModulePattern))
                PlaceAlignment(grid, y, x);

    for (int i = 0; i <= 8; ++i) {
        if (i != 6) {
            SetModule(grid, 8, i, ModuleReserved, false);
            SetModule(grid, i, 8, ModuleReserved, false);
        }
    }
    for (int i = 0; i < 8; ++i)
        SetModule(grid, 8, size - 1 - i, ModuleReserved, false);
    for (int i = 0; i < 7; ++i)
        SetModule(grid, size - 1 - i, 8, ModuleReserved, false);
    SetModule(grid, size - 8, 8, ModuleReserved, true);

    if (version >= 7) {
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < 3; ++b) {
                SetModule(grid, size - 11 + b, a, ModuleReserved, false);
                SetModule(grid, a, size - 11 + b, ModuleReserved, false);
            }
    }
}
