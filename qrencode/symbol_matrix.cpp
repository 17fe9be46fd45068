/*
 * Turns interleaved codewords into a finished symbol grid. Both builders start from PlacedGrid,
 * which copies the version's shared function modules and writes the codeword bits over the data
 * modules. They differ in whether the mask is chosen or given. Format and version information goes
 * in last, because the format word contains the mask number.
 */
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
        // Bit 10, for example, is in byte 1 (10 >> 3) and is shifted down by 5 (7 - 2).
        grid.cells[index] = std::uint8_t((codewords[bit >> 3] >> (7 - (bit & 7))) & 1);
        ++bit;
        return true;
    });
}

void AddFormatInformation(ModuleGrid& grid, int level, int mask)
{
    const unsigned word = FormatWord(level, mask);
    // Both copies carry the same word, its lowest bit at the first place. The OR leaves the cell's
    // other bits alone.
    for (const auto& copy : FormatInformationPlaces(grid.size))
        for (int bit = 0; bit < int(copy.size()); ++bit)
            if ((word >> bit) & 1)
                grid.at(copy[bit].row, copy[bit].column) |= ModuleDark;
}

void AddVersionInformation(ModuleGrid& grid, int version)
{
    if (version < 7)
        return;
    const std::uint32_t word = VersionWord(version);
    for (const auto& copy : VersionInformationPlaces(grid.size))
        for (int bit = 0; bit < int(copy.size()); ++bit)
            if ((word >> bit) & 1)
                grid.at(copy[bit].row, copy[bit].column) |= ModuleDark;
}

namespace {

void AddInformation(ModuleGrid& grid, int version, int level, int mask)
{
    AddFormatInformation(grid, level, mask);
    AddVersionInformation(grid, version);
}

// The version's function modules with the codeword bits laid into its data modules.
ModuleGrid PlacedGrid(int version, std::span<const std::uint8_t> codewords)
{
    const SymbolLayout& layout = LayoutOf(version);
    const std::vector<std::uint16_t>& dataOrder = DataModuleOrder(version);
    ModuleGrid grid;
    grid.size = layout.size;
    grid.cells = layout.functionGrid;
    // The shorter of the two sets the limit. Version 2 has 359 data modules for 44 codewords, or
    // 352 bits, so 7 modules keep their value from the function grid.
    const std::size_t bits = std::min(codewords.size() * 8, dataOrder.size());
    const std::uint16_t* order = dataOrder.data();
    std::uint8_t* cells = grid.cells.data();
    for (std::size_t bit = 0; bit < bits; ++bit)
        cells[order[bit]] = std::uint8_t((codewords[bit >> 3] >> (7 - (bit & 7))) & 1);
    return grid;
}

} // namespace

ModuleGrid BuildSymbolMatrix(std::span<const std::uint8_t> codewords, int version, int level,
                             int* chosenMask)
{
    ModuleGrid grid = PlacedGrid(version, codewords);
    const int mask = ChooseMaskWith(grid, LayoutOf(version).candidates);
    AddInformation(grid, version, level, mask);
    if (chosenMask)
        *chosenMask = mask;
    return grid;
}

ModuleGrid BuildSymbolMatrixWithMask(std::span<const std::uint8_t> codewords, int version,
                                     int level, int mask)
{
    ModuleGrid grid = PlacedGrid(version, codewords);
    ApplyMask(grid, mask);
    AddInformation(grid, version, level, mask);
    return grid;
}
