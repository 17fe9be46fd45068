#include "qrencode/symbol_matrix.h"

#include <algorithm>

#include "qrencode/core/qr_tables.h"
#include "qrencode/mask.h"
#include "qrencode/symbol_layout.h"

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
