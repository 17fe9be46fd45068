#include "qrencode/symbol_matrix.h"

#include <algorithm>
#include <cstdlib>

#include "qrencode/mask.h"
#include "qrencode/qr_tables.h"
#include "qrencode/symbol_layout.h"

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

void PlaceCodewords(ModuleGrid& grid, std::span<const std::uint8_t> codewords)
{
    const std::size_t totalBits = codewords.size() * 8;
    std::size_t bit = 0;
    WalkDataModules(grid, [&](std::size_t index) {
        if (bit == totalBits)
            return false;
        grid.cells[index] = std::uint8_t((codewords[bit >> 3] >> (7 - (bit & 7))) & 1);
        ++bit;
        return true;
    });
}

void AddFormatInformation(ModuleGrid& grid, int level, int mask)
{
    const int size = grid.size;
    const unsigned word = FormatWord(level, mask);
    auto add = [&](int row, int column, int bitIndex) {
        if ((word >> bitIndex) & 1)
            grid.at(row, column) |= ModuleDark;
    };
    for (int i = 0; i <= 5; ++i)
        add(i, 8, i);
    add(7, 8, 6);
    add(8, 8, 7);
    add(8, 7, 8);
    for (int i = 9; i <= 14; ++i)
        add(8, 14 - i, i);
    for (int i = 0; i <= 7; ++i)
        add(8, size - 1 - i, i);
    for (int i = 8; i <= 14; ++i)
        add(size - 15 + i, 8, i);
}

void AddVersionInformation(ModuleGrid& grid, int version)
{
    if (version < 7)
        return;
    const int size = grid.size;
    const std::uint32_t word = VersionWord(version);
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 3; ++j)
            if ((word >> (3 * k + j)) & 1) {
                grid.at(size - 11 + j, k) |= ModuleDark;
                grid.at(k, size - 11 + j) |= ModuleDark;
            }
}

namespace {

void AddInformation(ModuleGrid& grid, int version, int level, int mask)
{
    AddFormatInformation(grid, level, mask);
    AddVersionInformation(grid, version);
}

// The layout's function modules with the codeword bits laid into its data modules.
ModuleGrid PlacedGrid(const SymbolLayout& layout, std::span<const std::uint8_t> codewords)
{
    ModuleGrid grid;
    grid.size = layout.size;
    grid.cells = layout.functionGrid;
    const std::size_t bits = std::min(codewords.size() * 8, layout.dataOrder.size());
    const std::uint16_t* order = layout.dataOrder.data();
    std::uint8_t* cells = grid.cells.data();
    for (std::size_t bit = 0; bit < bits; ++bit)
        cells[order[bit]] = std::uint8_t((codewords[bit >> 3] >> (7 - (bit & 7))) & 1);
    return grid;
}

} // namespace

ModuleGrid BuildSymbolMatrix(std::span<const std::uint8_t> codewords, int version, int level,
                             int* chosenMask)
{
    const SymbolLayout& layout = LayoutOf(version);
    ModuleGrid grid = PlacedGrid(layout, codewords);
    const int mask = ChooseMaskWith(grid, layout.candidates);
    AddInformation(grid, version, level, mask);
    if (chosenMask)
        *chosenMask = mask;
    return grid;
}

ModuleGrid BuildSymbolMatrixWithMask(std::span<const std::uint8_t> codewords, int version,
                                     int level, int mask)
{
    ModuleGrid grid = PlacedGrid(LayoutOf(version), codewords);
    ApplyMask(grid, mask);
    AddInformation(grid, version, level, mask);
    return grid;
}
