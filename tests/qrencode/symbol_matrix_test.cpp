/*
 * Checks the drawing of QR symbols, from codewords to the finished grid of modules. Inputs run
 * through segmentation and error correction in CodewordsOf, and the resulting grid is compared
 * with known rows, penalty scores, format and version bits and chosen masks. Some tests let
 * BuildSymbolMatrix choose the mask; others fix one with BuildSymbolMatrixWithMask, or place
 * patterns and codewords by hand to look at the grid before masking. Grid coordinates are given as
 * row, then column, counted from the top left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qrencode/core/qr_tables.h"
#include "qrencode/data_stream.h"
#include "qrencode/error_correction.h"
#include "qrencode/mask.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/segmentation.h"
#include "qrencode/symbol_matrix.h"

namespace {

// The codewords of an input after segmentation, choice and error correction.
std::vector<std::uint8_t> CodewordsOf(const std::string& text, int version, int level,
                                      int inputMode = 0)
{
    // The version is not chosen here: the caller passes one, with a level, that has room for the
    // text. The same inputMode has to reach both steps, as the segments are assigned over the
    // values made with it.
    const auto values = MakeCharacterValues(reinterpret_cast<const unsigned char*>(text.data()),
                                            text.size(), inputMode);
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
    // Starts outside 0 to 7, so a build that never reports its mask fails the check below.
    int mask = -1;
    const ModuleGrid grid =
        BuildSymbolMatrix(CodewordsOf("01234567", 1, QrLevelH), 1, QrLevelH, &mask);
    EXPECT_EQ(mask, 7);
    for (int row = 0; row < 21; ++row)
        EXPECT_EQ(RowText(grid, row), expected[row]) << "row " << row;
}

TEST(SymbolMatrix, DigitsExampleMaskScores)
{
    // Function patterns go in before the codewords, which may take only the modules left over. No
    // mask is applied, since the scores below are for each of the eight masks tried on this same
    // grid.
    ModuleGrid grid(SymbolSize(1));
    PlaceFunctionPatterns(grid, 1);
    PlaceCodewords(grid, CodewordsOf("01234567", 1, QrLevelH));
    const auto evaluation = BuildEvaluationGrid(grid);
    // Mask 7 has the lowest score, 738 against 740 for mask 6, which agrees with the mask expected
    // for the same input in the whole-matrix test.
    const std::array<int, 8> expected = {844, 771, 764, 804, 776, 763, 740, 738};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(EvaluateMask(evaluation, grid.size, k), expected[k]) << "mask " << k;
    // Scoring all masks in one call must give the same numbers as scoring them one at a time.
    EXPECT_EQ(EvaluateAllMasks(evaluation, grid.size), expected);
}

TEST(SymbolMatrix, FormatWordOfTheDigitsExample)
{
    const ModuleGrid grid = BuildSymbolMatrix(CodewordsOf("01234567", 1, QrLevelH), 1, QrLevelH);
    // Format word 0x083B (level H, mask 7).
    std::string left, right;
    // Row 8 holds the 15 bits with the highest first: columns 0 to 5 carry the top six, 000100,
    // and columns 13 to 20 the low eight, 0x3B or 00111011. The remaining bit lies between them
    // and is not read here.
    for (int c = 0; c <= 5; ++c)
        left += grid.dark(8, c) ? '1' : '0';
    for (int c = 13; c <= 20; ++c)
        right += grid.dark(8, c) ? '1' : '0';
    EXPECT_EQ(left, "000100");
    EXPECT_EQ(right, "00111011");
}

TEST(SymbolMatrix, VersionInformationOfVersion7InBothCopies)
{
    // Version information depends on the version alone, so zero codewords and an arbitrary level
    // and mask will do. Version 7 is the smallest that carries it.
    const std::vector<std::uint8_t> codewords(TotalCodewords(7), 0);
    const ModuleGrid grid = BuildSymbolMatrixWithMask(codewords, 7, QrLevelM, 0);
    unsigned lowerLeft = 0, upperRight = 0;
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 3; ++j) {
            // The two copies mirror each other across the diagonal. At size 45, k = 2 and j = 1
            // give bit 7, read from (35, 2) in the lower left and (2, 35) in the upper right. The
            // top six of the 18 bits are the version itself: 0x07C94 >> 12 is 7.
            lowerLeft |= unsigned(grid.dark(grid.size - 11 + j, k)) << (3 * k + j);
            upperRight |= unsigned(grid.dark(k, grid.size - 11 + j)) << (3 * k + j);
        }
    EXPECT_EQ(lowerLeft, 0x07C94u);
    EXPECT_EQ(upperRight, 0x07C94u);
}

TEST(SymbolMatrix, Version2RemainderModulesGetNoBitAndOnlyTheMask)
{
    // 44 codewords = 352 bits for 359 data modules: with every bit 1, exactly 7 stay light.
    const std::vector<std::uint8_t> ones(TotalCodewords(2), 0xFF);
    ModuleGrid grid(SymbolSize(2));
    PlaceFunctionPatterns(grid, 2);
    PlaceCodewords(grid, ones);
    std::vector<std::pair<int, int>> light;
    int dataModules = 0;
    for (int r = 0; r < grid.size; ++r)
        for (int c = 0; c < grid.size; ++c)
            if (!grid.function(r, c)) {
                ++dataModules;
                // Every placed bit is 1 and no mask is applied yet, so a light data module is one
                // that received no bit. The scan goes row by row, which is why walkEnd is sorted
                // that way and not in walking order.
                if (!grid.dark(r, c))
                    light.emplace_back(r, c);
            }
    EXPECT_EQ(dataModules, 359);
    ASSERT_EQ(light.size(), 7u);
    // They end the walk, which goes down the leftmost column pair and stops above the
    // bottom-left separator (row 17).
    const std::vector<std::pair<int, int>> walkEnd = {{13, 0}, {14, 0}, {14, 1}, {15, 0},
                                                      {15, 1}, {16, 0}, {16, 1}};
    EXPECT_EQ(light, walkEnd);
    for (int mask = 0; mask < 8; ++mask) {
        // The same codewords drawn with a mask: a module that was light before turns dark exactly
        // where the mask inverts, so its colour must equal MaskInverts.
        const ModuleGrid masked = BuildSymbolMatrixWithMask(ones, 2, QrLevelL, mask);
        for (const auto& [r, c] : light)
            EXPECT_EQ(masked.dark(r, c), MaskInverts(mask, r, c)) << "mask " << mask;
    }
}

struct MaskChoiceCase {
    const char* name;
    std::string input;
    int inputMode;
    int version;
    int level;
    int mask;
};

// Runs the automatic choice, with the version and level fixed for each case. The expectation does
// not stop the loop, so one wrong mask still lets the other cases be checked, and the name tells
// which failed.
TEST(SymbolMatrix, ChosenMasksOfTheExamples)
{
    const MaskChoiceCase cases[] = {
        {"HelloWorld", "HELLO WORLD", 0, 1, QrLevelQ, 2},
        {"LetterA", "A", 0, 1, QrLevelH, 2},
        {"TwoHanzi", "\xD6\xD0\xCE\xC4", 5, 1, QrLevelH, 6},
        {"Digits", "01234567", 0, 1, QrLevelH, 7},
    };
    for (const MaskChoiceCase& c : cases) {
        int mask = -1;
        BuildSymbolMatrix(CodewordsOf(c.input, c.version, c.level, c.inputMode), c.version, c.level,
                          &mask);
        EXPECT_EQ(mask, c.mask) << c.name;
    }
}

} // namespace
