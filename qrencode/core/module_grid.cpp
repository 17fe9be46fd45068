/*
 * Draws the fixed patterns of a QR symbol into a module grid and lists the cells left for data.
 * PlaceFunctionPatterns marks modules with a kind flag beside their colour, leaving format and
 * version areas as light placeholders. Later writes replace earlier ones, so its drawing order
 * matters. DataModuleOrder runs it on a fresh grid once per version and keeps the indexes that
 * WalkDataModules hands over.
 */
#include "qrencode/core/module_grid.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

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
            // Square rings around the centre: 0, 1 and 3 are dark, 2 is light.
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

FormatPlaces FormatInformationPlaces(int size)
{
    FormatPlaces places;
    auto& nearFinder = places[0];
    for (int i = 0; i <= 5; ++i)
        nearFinder[i] = {i, 8};
    // Row 6 and column 6 belong to the timing lines, so the path steps from row 5 to 7 here and
    // from column 7 to 5 below.
    nearFinder[6] = {7, 8};
    nearFinder[7] = {8, 8};
    nearFinder[8] = {8, 7};
    for (int i = 9; i <= 14; ++i)
        nearFinder[i] = {8, 14 - i};
    auto& split = places[1];
    for (int i = 0; i <= 7; ++i)
        split[i] = {8, size - 1 - i};
    // For size 21, entries 8..14 run down column 8 from row 14 to row 20.
    for (int i = 8; i <= 14; ++i)
        split[i] = {size - 15 + i, 8};
    return places;
}

VersionPlaces VersionInformationPlaces(int size)
{
    VersionPlaces places;
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 3; ++j) {
            // For size 45, entry 4 (k = 1, j = 1) is row 35, column 1 here and row 1, column 35 in
            // the other copy.
            places[0][3 * k + j] = {size - 11 + j, k};
            places[1][3 * k + j] = {k, size - 11 + j};
        }
    return places;
}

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

    for (const auto& copy : FormatInformationPlaces(size))
        for (ModulePlace place : copy)
            SetModule(grid, place.row, place.column, ModuleReserved, false);
    // Always dark and in neither format copy, whose split one resumes at row size - 7.
    SetModule(grid, size - 8, 8, ModuleReserved, true);

    if (version >= 7)
        for (const auto& copy : VersionInformationPlaces(size))
            for (ModulePlace place : copy)
                SetModule(grid, place.row, place.column, ModuleReserved, false);
}

const std::vector<std::uint16_t>& DataModuleOrder(int version)
{
    static std::array<std::once_flag, QrMaxVersion + 1> once;
    static std::array<std::vector<std::uint16_t>, QrMaxVersion + 1> orders;
    // Concurrent callers for one version wait until its list is built; it is not changed
    // afterwards, so the returned reference stays valid.
    std::call_once(once[version], [version] {
        ModuleGrid grid(SymbolSize(version));
        PlaceFunctionPatterns(grid, version);
        auto& order = orders[version];
        order.reserve(grid.cells.size());
        WalkDataModules(grid, [&](std::size_t index) {
            // The largest symbol has 177 x 177 = 31,329 modules, so an index fits in 16 bits.
            order.push_back(std::uint16_t(index));
            return true;
        });
    });
    return orders[version];
}
