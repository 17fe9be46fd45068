/*
 * Exercises the encoder through the symbol record, which carries the request in and the result
 * out. NewSymbol fills in the options, EncodeQrSymbol runs on the record, and the checks read back
 * the status, error text, level, version and packed modules. Success stores the level and version
 * used in the two options, while failure may touch only the error text. Hanzi symbols are compared
 * with matrices built from known codewords, and the capacity query is tested on its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "qrencode/core/qr_tables.h"
#include "qrencode/error_correction.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_matrix.h"
#include "test_hex.h"

namespace {

// The symbology must be set because a new record starts at 20, which the encoder refuses; the
// options go in unchecked.
QrSymbolOwner NewSymbol(int level, int version, int inputMode = 0)
{
    QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    symbol->levelOption = level;
    symbol->versionOption = version;
    symbol->inputMode = inputMode;
    return symbol;
}

TEST(QrSymbolRecord, Defaults)
{
    QrSymbolOwner symbol = NewQrSymbol();
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->symbology, 20);
    EXPECT_EQ(symbol->levelOption, -1);
    EXPECT_EQ(symbol->versionOption, 0);
    EXPECT_EQ(symbol->inputMode, 0);
    EXPECT_EQ(symbol->rows, 0);
    EXPECT_EQ(symbol->width, 0);
    EXPECT_EQ(symbol->errorText[0], '\0');
    for (const auto& row : symbol->moduleRows)
        for (unsigned char b : row)
            ASSERT_EQ(b, 0);
    FreeQrSymbol(nullptr); // harmless
}

struct EncodeCase {
    const char* name;
    std::string input;
    int length; // -1: input.size()
    int levelIn, versionIn, inputMode;
    int status;
    int levelOut, versionOut;
    const char* errorText;
};

class EncodeEntry : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeEntry, StatusOptionsAndText)
{
    const EncodeCase& c = GetParam();
    QrSymbolOwner symbol = NewSymbol(c.levelIn, c.versionIn, c.inputMode);
    // A length of 0 is passed on, and the encoder then measures the string itself. Because -1 is
    // replaced here, the negative-length case has to use another value, -5.
    const int length = c.length == -1 ? int(c.input.size()) : c.length;
    EXPECT_EQ(EncodeQrSymbol(symbol.get(), c.input.c_str(), length), c.status);
    EXPECT_STREQ(symbol->errorText, c.errorText);
    EXPECT_EQ(symbol->levelOption, c.levelOut);
    EXPECT_EQ(symbol->versionOption, c.versionOut);
    if (c.status == 0) {
        EXPECT_EQ(symbol->rows, SymbolSize(c.versionOut));
        EXPECT_EQ(symbol->width, symbol->rows);
        // The top-left module is the corner of a finder pattern, so it is dark whatever the
        // version, level or text.
        EXPECT_TRUE(QrModuleDark(*symbol, 0, 0));
        EXPECT_EQ(symbol->moduleRows[0][0] & 1, 1);
    } else {
        EXPECT_EQ(symbol->rows, 0);
        EXPECT_EQ(symbol->width, 0);
    }
}

// The level text is expected when even version 40 cannot hold the input, also if a smaller version
// was requested, as in FarTooLong. The version text means that a larger version would do.
const char* const kLevelText = "error: Input too long for selected error correction level";
const char* const kVersionText = "error: Input too long for selected version";

// HELLO WORLD is estimated at 78 bits: version 1 holds 72 at level 4 but 104 at level 3, hence 3
// and 1. In FullVersion40 the 7089 digits make 2363 groups of ten bits, and 18 header bits bring
// them to 23648, exactly 8 x 2956, so one more digit fails. HanziMode needs 140 bits: level 2 has
// 128 at version 1, while version 2 has 176 at level 3 but only 128 at level 4. Out-of-range
// options count as automatic.
INSTANTIATE_TEST_SUITE_P(
    Examples, EncodeEntry,
    ::testing::Values(
        EncodeCase{"LetterA", "A", -1, 0, 0, 0, 0, 4, 1, ""},
        EncodeCase{"LengthZeroTakesTheString", "HELLO WORLD", 0, 0, 0, 0, 0, 3, 1, ""},
        EncodeCase{"Empty", "", 0, 0, 0, 0, 6, 0, 0, "error: No input data"},
        EncodeCase{"NegativeLength", "abc", -5, 2, 3, 0, 6, 2, 3, "error: No input data"},
        EncodeCase{"TooSmallVersion", "HELLO WORLD", -1, 4, 1, 0, 5, 4, 1, kVersionText},
        EncodeCase{"VersionKept", "HELLO WORLD", -1, 0, 5, 0, 0, 4, 5, ""},
        EncodeCase{"FullVersion40", std::string(7089, '1'), -1, 1, 0, 0, 0, 1, 40, ""},
        EncodeCase{"OneDigitTooMany", std::string(7090, '1'), -1, 1, 0, 0, 5, 1, 0, kLevelText},
        EncodeCase{"FarTooLong", std::string(100000, 'x'), -1, 3, 7, 5, 5, 3, 7, kLevelText},
        EncodeCase{"HanziMode", "abc\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4", -1, 2, 0, 5,
                   0, 3, 2, ""},
        EncodeCase{"OddOptions", "A", -1, 2147483647, -2147483647 - 1, -9, 0, 4, 1, ""},
        EncodeCase{"NulInsideData", std::string("a\0b", 3), 3, 0, 0, 0, 0, 4, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeEntry, FailureChangesOnlyTheErrorText)
{
    QrSymbolOwner symbol = NewSymbol(QrLevelH, 1);
    symbol->inputMode = 77;
    QrSymbol before;
    // Copied as raw bytes so that any padding matches too and the memcmp below can cover the whole
    // record.
    std::memcpy(&before, symbol.get(), sizeof before);
    ASSERT_EQ(EncodeQrSymbol(symbol.get(), "HELLO WORLD", 0), QrStatusTooLong);
    std::memcpy(before.errorText, symbol->errorText, sizeof before.errorText);
    EXPECT_EQ(std::memcmp(&before, symbol.get(), sizeof before), 0);
}

TEST(EncodeEntry, OtherSymbologiesAreRefused)
{
    QrSymbolOwner symbol = NewQrSymbol(); // symbology left at its default 20
    EXPECT_EQ(EncodeQrSymbol(symbol.get(), "A", 0), QrStatusInvalidOption);
    EXPECT_STREQ(symbol->errorText, "error: Symbology not supported");
    EXPECT_EQ(symbol->rows, 0);
}

TEST(EncodeEntry, NullArguments)
{
    EXPECT_EQ(EncodeQrSymbol(nullptr, "A", 0), QrStatusInvalidData);
    QrSymbolOwner symbol = NewSymbol(0, 0);
    EXPECT_EQ(EncodeQrSymbol(symbol.get(), static_cast<const char*>(nullptr), 5),
              QrStatusInvalidData);
    EXPECT_STREQ(symbol->errorText, "error: No input data");
}

TEST(EncodeEntry, SecondEncodeReplacesTheMatrixAndClearsTheError)
{
    QrSymbolOwner first = NewSymbol(0, 0);
    ASSERT_EQ(EncodeQrSymbol(first.get(), "HELLO WORLD", 0), 0);

    QrSymbolOwner reused = NewSymbol(0, 0);
    ASSERT_EQ(EncodeQrSymbol(reused.get(), "", 0), QrStatusInvalidData);
    ASSERT_EQ(EncodeQrSymbol(reused.get(), "some other text", 0), 0);
    // The previous success wrote its level and version into the options; zeros make this request
    // the same as the one for the first symbol.
    reused->levelOption = 0;
    reused->versionOption = 0;
    ASSERT_EQ(EncodeQrSymbol(reused.get(), "HELLO WORLD", 0), 0);
    EXPECT_STREQ(reused->errorText, "");
    EXPECT_EQ(std::memcmp(first->moduleRows, reused->moduleRows, sizeof first->moduleRows), 0);
}

// Column x is bit x % 7 of byte x / 7, lowest bit first, so seven dark modules give 0x7F. Column 8
// is bit 1 of byte 1, and 21 columns fill bytes 0 to 2.
TEST(EncodeEntry, MatrixIsPackedSevenModulesPerByte)
{
    QrSymbolOwner symbol = NewSymbol(0, 0);
    ASSERT_EQ(EncodeQrSymbol(symbol.get(), "01234567", 0), 0);
    // Row 0 of the digits example: 111111101001001111111.
    const char* row0 = "111111101001001111111";
    for (int x = 0; x < 21; ++x)
        EXPECT_EQ((symbol->moduleRows[0][x / 7] >> (x % 7)) & 1, row0[x] - '0') << x;
    EXPECT_EQ(symbol->moduleRows[0][0], 0x7F);
    EXPECT_EQ(symbol->moduleRows[0][3], 0); // beyond the 21 modules
    for (int y = 21; y < QrMatrixRows; ++y)
        EXPECT_EQ(symbol->moduleRows[y][0], 0);
}

TEST(EncodeEntry, Version40RowsUse26Bytes)
{
    // 177 columns are 25 full bytes and two more bits, so byte 25 may use only bits 0 and 1.
    QrSymbolOwner symbol = NewSymbol(QrLevelL, 40);
    ASSERT_EQ(EncodeQrSymbol(symbol.get(), "X", 0), 0);
    EXPECT_EQ(symbol->rows, 177);
    bool anyIn26 = false;
    for (int y = 0; y < 177; ++y) {
        anyIn26 |= symbol->moduleRows[y][25] != 0;
        EXPECT_EQ(symbol->moduleRows[y][25] & ~3, 0) << "columns 175 and 176 end the row";
        EXPECT_EQ(symbol->moduleRows[y][26], 0);
    }
    EXPECT_TRUE(anyIn26);
    EXPECT_EQ(symbol->levelOption, QrLevelH); // a one-byte text raises L to H at version 40
}

TEST(EncodeEntry, HanziSymbolsMatchTheirCodewordVectors)
{
    // Hanzi-mode symbols, which the independent readers cannot read, are held to their data
    // codewords: the matrix equals the one built from the expected codewords.
    struct Row {
        std::string text;
        const char* dataCodewords;
    };
    // In the first row, D6 D0 becomes (D6 - A6) x 96 + (D0 - A1) = 48 x 96 + 47 = 4655, written in
    // 13 bits after 1101, 0001 and the count 2. The 42 bits and closing zeros fill six codewords,
    // and EC 11 EC pads them to the nine of 1-H.
    const Row rows[] = {
        {"\xD6\xD0\xCE\xC4", "D1 02 91 7B C8 C0 EC 11 EC"},
        // Seven Hanzi after a byte: a byte segment then a Hanzi segment.
        {"a\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1",
         // 0100 00000001 01100001 | 1101 0001 00000111 | 7 x 960 in 13 bits | 0000, at 1-L
         "40 16 1D 10 71 E0 0F 00 78 03 C0 1E 00 F0 07 80 00 EC 11"},
    };
    for (const Row& row : rows) {
        QrSymbolOwner symbol = NewSymbol(0, 0, QrInputGb2312);
        ASSERT_EQ(EncodeQrSymbol(symbol.get(), row.text.c_str(), 0), 0);
        const int version = symbol->versionOption;
        const int level = symbol->levelOption;
        std::vector<std::uint8_t> data = FromHex(row.dataCodewords);
        ASSERT_EQ(int(data.size()), DataCodewords(level, version)) << row.dataCodewords;
        // The expected matrix takes its error correction and layout from the library itself, so
        // only the data codewords are independent evidence here.
        const ModuleGrid expected =
            BuildSymbolMatrix(AddErrorCorrection(data, version, level), version, level);
        for (int y = 0; y < expected.size; ++y)
            for (int x = 0; x < expected.size; ++x)
                ASSERT_EQ(QrModuleDark(*symbol, y, x), expected.dark(y, x))
                    << row.dataCodewords << " at " << y << "," << x;
    }
}

struct CapacityRow {
    int version;
    int result;
    QrCapacity expected;
};

TEST(QueryQrCapacity, VersionsInAndOutOfRange)
{
    // No capacity can be -7, so a refused version that still writes to the output is noticed.
    const QrCapacity untouched{{-7, -7, -7, -7}};
    const CapacityRow rows[] = {
        {0, -1, untouched},
        {41, -1, untouched},
        {-5, -1, untouched},
        {1, 0, {{19, 16, 13, 9}}},
        {2, 0, {{34, 28, 22, 16}}},
        {10, 0, {{274, 216, 154, 122}}},
        {40, 0, {{2956, 2334, 1666, 1276}}},
    };
    for (const CapacityRow& row : rows) {
        QrCapacity capacity = untouched;
        EXPECT_EQ(QueryQrCapacity(row.version, &capacity), row.result) << row.version;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(capacity.codewords[i], row.expected.codewords[i]) << row.version << " " << i;
    }
    EXPECT_EQ(QueryQrCapacity(1, nullptr), -1);
}

} // namespace
