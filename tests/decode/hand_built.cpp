/*
 * Turns the bits a test writes into a drawn symbol: pads them to the data capacity, adds error
 * correction, places the modules under the given mask and renders them.
 */
#include "tests/decode/hand_built.h"

#include "qrencode/core/qr_tables.h"
#include "qrencode/error_correction.h"
#include "qrencode/symbol_matrix.h"

GrayImage HandBuiltSymbol(const std::function<void(BitStream&)>& write, int version, int level,
                          int mask, int moduleSize)
{
    BitStream bits;
    write(bits);
    const std::size_t capacity = std::size_t(DataCodewords(level, version));
    const std::size_t room = capacity * 8 - bits.BitLength();
    // Shorter than four bits when less room is left.
    bits.Append(0, int(std::min<std::size_t>(4, room)));
    if (bits.BitLength() % 8)
        bits.Append(0, int(8 - bits.BitLength() % 8));
    std::vector<std::uint8_t> data = bits.Bytes();
    // Cuts a stream that overran the capacity.
    data.resize(std::min(data.size(), capacity));
    // i counts pad codewords, so the first is 0xEC whatever the data length.
    for (std::size_t i = 0; data.size() < capacity; ++i)
        data.push_back(i % 2 == 0 ? 0xEC : 0x11);
    const auto codewords = AddErrorCorrection(data, version, level);
    const ModuleGrid grid = BuildSymbolMatrixWithMask(codewords, version, level, mask);
    return RenderModules(grid, moduleSize);
}
