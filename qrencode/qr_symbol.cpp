/*
 * Turns the bytes in a caller's record into a finished symbol stored in that same record. The
 * bytes become character values, then segment letters, then a bit estimate that picks version and
 * level; only then are data codewords, error correction and the module grid built. Each stage
 * needs the results of the ones before it, and the record's options and matrix are overwritten
 * only after the last stage, so a refused input leaves an earlier symbol readable.
 */
#include "qrencode/qr_symbol.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "qrencode/core/qr_tables.h"
#include "qrencode/data_stream.h"
#include "qrencode/error_correction.h"
#include "qrencode/segmentation.h"
#include "qrencode/symbol_matrix.h"
#include "qrencode/version_choice.h"

namespace {

constexpr const char* kTextNoInput = "No input data";
constexpr const char* kTextSymbology = "Symbology not supported";

// No character costs fewer than 10/3 bits, so beyond this many bytes the estimate exceeds every
// version-40 capacity; such input is refused before any working storage is sized from it.
constexpr std::size_t kBytesBeyondAnyCapacity = 7200;

// "error: " for statuses of 5 and above, "warning: " for 1 to 4.
void SetErrorText(QrSymbol& symbol, std::int32_t status, const char* text)
{
    const char* prefix = status >= 5 ? "error: " : "warning: ";
    std::snprintf(symbol.errorText, sizeof symbol.errorText, "%s%s", prefix, text);
}

// Leaves everything but errorText alone and hands the status back, so a caller can record the text
// and return in one statement.
std::int32_t Fail(QrSymbol& symbol, std::int32_t status, const char* text)
{
    SetErrorText(symbol, status, text);
    return status;
}

void CopyMatrix(QrSymbol& symbol, const ModuleGrid& grid)
{
    // Clear what an earlier symbol in this record may have left; a fresh record is all clear
    // beyond its `rows`.
    const int previous =
        symbol.rows >= 0 && symbol.rows <= QrMatrixRows ? symbol.rows : QrMatrixRows;
    // Covers the larger of the old and new symbols: going from 177 rows to 21 clears 177,
    // otherwise rows 21 to 176 would keep old modules.
    const int clearRows = previous > grid.size ? previous : grid.size;
    std::memset(symbol.moduleRows, 0, std::size_t(clearRows) * QrMatrixRowBytes);
    for (int y = 0; y < grid.size; ++y) {
        unsigned char* row = symbol.moduleRows[y];
        const std::uint8_t* cells = grid.cells.data() + std::size_t(y) * grid.size;
        for (int x = 0, byte = 0, bit = 0; x < grid.size; ++x) {
            // The OR relies on the clearing above. Seven modules go into each byte, lowest bit
            // first, so x = 9 lands in byte 1, bit 2.
            row[byte] |= static_cast<unsigned char>((cells[x] & ModuleDark) << bit);
            if (++bit == QrModulesPerByte) {
                bit = 0;
                ++byte;
            }
        }
    }
    symbol.rows = grid.size;
    symbol.width = grid.size;
}

} // namespace

QrSymbol* CreateQrSymbol()
{
    QrSymbol* symbol = new (std::nothrow) QrSymbol;
    if (!symbol)
        return nullptr;
    // Zero `rows` also tells the first CopyMatrix that no earlier symbol needs clearing.
    std::memset(symbol, 0, sizeof *symbol);
    symbol->symbology = QrSymbologyDefault;
    symbol->levelOption = -1;
    return symbol;
}

void FreeQrSymbol(QrSymbol* symbol)
{
    delete symbol;
}

// The options are both input and output: after a success they hold the level and version used, so
// a second call on the same record requests exactly those unless the caller resets them.
std::int32_t EncodeQrSymbol(QrSymbol* symbol, const unsigned char* bytes, int length)
{
    if (!symbol)
        return QrStatusInvalidData;
    if (symbol->symbology != QrSymbologyQrCode)
        return Fail(*symbol, QrStatusInvalidOption, kTextSymbology);

    // Stays 0 for a null pointer, a negative length or an empty string, which all end in the same
    // error. With length 0 the bytes must be zero-terminated; a positive length lets zero bytes be
    // encoded as data.
    std::size_t count = 0;
    if (bytes && length > 0)
        count = std::size_t(length);
    else if (bytes && length == 0)
        count = std::strlen(reinterpret_cast<const char*>(bytes));
    if (count == 0)
        return Fail(*symbol, QrStatusInvalidData, kTextNoInput);
    // 7200 digits already cost 24000 bits, while version 40 at level L holds 23648.
    if (count > kBytesBeyondAnyCapacity)
        return Fail(*symbol, QrStatusTooLong, QrTextTooLongForLevel);

    const std::vector<std::uint16_t> values = MakeCharacterValues(bytes, count, symbol->inputMode);
    const std::string letters = AssignSegments(values, symbol->inputMode);
    const int eci = symbol->inputMode == QrInputUtf8 ? QrInputUtf8 : -1;
    // EstimateBits counts segments only, so the ECI header is added here when one will be written.
    const std::int64_t estimate = EstimateBits(letters, values) + (eci >= 0 ? kEciHeaderBits : 0);
    const VersionChoice choice =
        ChooseVersionAndLevel(estimate, symbol->levelOption, symbol->versionOption);
    if (choice.error)
        return Fail(*symbol, QrStatusTooLong, choice.error);

    const std::vector<std::uint8_t> data =
        WriteDataCodewords(letters, values, choice.version, choice.level, eci);
    const std::vector<std::uint8_t> codewords =
        AddErrorCorrection(data, choice.version, choice.level);
    const ModuleGrid grid = BuildSymbolMatrix(codewords, choice.version, choice.level);

    symbol->levelOption = choice.level;
    symbol->versionOption = choice.version;
    CopyMatrix(*symbol, grid);
    symbol->errorText[0] = '\0';
    return QrStatusOk;
}

std::int32_t EncodeQrSymbol(QrSymbol* symbol, const char* text, int length)
{
    return EncodeQrSymbol(symbol, reinterpret_cast<const unsigned char*>(text), length);
}

// Anything outside the symbol counts as light. The array limits are tested too, because rows and
// width are plain fields that a caller can change. Column 20 is read from byte 2, bit 6.
bool QrModuleDark(const QrSymbol& symbol, int row, int column)
{
    if (row < 0 || column < 0 || row >= symbol.rows || column >= symbol.width ||
        row >= QrMatrixRows || column / QrModulesPerByte >= QrMatrixRowBytes)
        return false;
    return (symbol.moduleRows[row][column / QrModulesPerByte] >> (column % QrModulesPerByte)) & 1;
}

std::int32_t QueryQrCapacity(int version, QrCapacity* capacity)
{
    if (!IsQrVersion(version) || !capacity)
        return -1;
    for (int level = QrLevelL; level <= QrLevelH; ++level)
        capacity->codewords[level - 1] = DataCodewords(level, version);
    return 0;
}
