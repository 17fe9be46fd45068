/*
 * Builds a version's layout on its first request and returns the stored one afterwards. The mask
 * candidates are computed while the grid still owns its cells; moving the cells out first would
 * leave nothing to read.
 */
#include "qrencode/symbol_layout.h"

#include <array>
#include <mutex>

#include "qrencode/core/qr_tables.h"
#include "qrencode/mask.h"

namespace {

SymbolLayout MakeLayout(int version)
{
    ModuleGrid grid(SymbolSize(version));
    PlaceFunctionPatterns(grid, version);
    SymbolLayout layout;
    layout.size = grid.size;
    layout.candidates = MakeMaskCandidates(grid);
    layout.functionGrid = std::move(grid.cells);
    return layout;
}

} // namespace

const SymbolLayout& LayoutOf(int version)
{
    static std::array<std::once_flag, QrMaxVersion + 1> once;
    static std::array<SymbolLayout, QrMaxVersion + 1> layouts;
    std::call_once(once[version], [version] { layouts[version] = MakeLayout(version); });
    return layouts[version];
}
