#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qrencode/data_stream.h"
#include "qrencode/error_correction.h"
#include "qrencode/mask.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/qr_tables.h"
#include "qrencode/segmentation.h"
#include "qrencode/symbol_matrix.h"

namespace {

// The codewords of an input after segmentation, choice and error correction.
std::vector<std::uint8_t> CodewordsOf(const std::string& text, int version, int level, int inputMode = 0)
{
    const auto values =
        MakeCharacterValues(reinterpret_cast<const unsigned char*>(text.data()), text.size(), inputMode);
    const std::string letters = AssignSegments(values, inputMode);
    return AddErrorCorrection(WriteDataCodewords(letters, values, version, level), version, level);
}

std::string RowText(const ModuleGrid& grid, int row)
{
    std::string text;
    for (int x = 0; x < grid.size; ++x)
        text += grid.dark(row, x) ? '1' : '0';
    return text;
}

TEST(SymbolMatrix, DigitsExampleGivesTheWholeMatrixWithMask7)
{
    const std::vector<std::string> expected = {
        "111111101001001111111", "100000101100001000001", "101110100101001011101",
        "101110101001101011101", "101110101011001011101", "100000101100001000001",
        "111111101010101111111", "000000000000100000000", "000100100110000111011",
        "100101000011010100010", "010101101011111111100", "101001010101000111011",
        "011101100000000100001", "000000001111101010000", "111111100011110011000",
        "100000100111001001011", "101110100011001001111", "101110101010011100111",
        "101110100100001100101", "100000100011000101010", "111111100010001101100",
    };
    int mask = -1;
    const ModuleGrid grid = BuildSymbolMatrix(CodewordsOf("01234567", 1, QrLevelH), 1, QrLevelH, &mask);
    EXPECT_EQ(mask, 7);
    for (int row = 0; row < 21; ++row)
        EXPECT_EQ(RowText(grid, row), expected[row]) << "row " << row;
}

TEST(SymbolMatrix, DigitsExampleMaskScores)
{
    ModuleGrid grid(SymbolSize(1));
    PlaceFunctionPatterns(grid, 1);
    PlaceCodewords(grid, CodewordsOf("01234567", 1, QrLevelH));
    const auto evaluation = BuildEvaluationGrid(grid);
    const std::array<int, 8> expected = {844, 771, 764, 804, 776, 763, 740, 738};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(EvaluateMask(evaluation, grid.size, k), expected[k]) << "mask " << k;
    EXPECT_EQ(EvaluateAllMasks(evaluation, grid.size), expected);
}

} // namespace
