#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The encoder's public face: one record carries the options in and the module matrix, the
// version and level used and an error text out. No Qt here; the pages call it synchronously.

// Symbology number of QR Code, the only one served.
inline constexpr std::int32_t QrSymbologyQrCode = 58;
// What CreateQrSymbol puts in `symbology`: a number this encoder refuses until the caller sets 58.
inline constexpr std::int32_t QrSymbologyDefault = 20;

// Error-correction levels, the values of `levelOption`.
inline constexpr std::int32_t QrLevelL = 1;
inline constexpr std::int32_t QrLevelM = 2;
inline constexpr std::int32_t QrLevelQ = 3;
inline constexpr std::int32_t QrLevelH = 4;

// Input modes: every byte one character, or GB 2312 double-byte text; or every byte one
// character with the ECI designator 26 in front, which tells readers the bytes are UTF-8 (a
// reader without it guesses, and short Chinese text is often taken for ISO-8859-1).
inline constexpr std::int32_t QrInputBytes = 0;
inline constexpr std::int32_t QrInputGb2312 = 5;
inline constexpr std::int32_t QrInputUtf8 = 26;

// Status codes of EncodeQrSymbol: 0 success, 1 to 4 warnings, 5 and above errors.
inline constexpr std::int32_t QrStatusOk = 0;
inline constexpr std::int32_t QrStatusTooLong = 5;
inline constexpr std::int32_t QrStatusInvalidData = 6;
// A symbology other than QR Code was asked for ("error: Symbology not supported").
inline constexpr std::int32_t QrStatusInvalidOption = 8;

inline constexpr int QrMatrixRows = 178;     // rows of `moduleRows`
inline constexpr int QrMatrixRowBytes = 178; // bytes per row of `moduleRows`
inline constexpr int QrModulesPerByte = 7;   // modules packed into each byte of a row
inline constexpr int QrErrorTextBytes = 100;

struct QrSymbol {
    std::int32_t symbology;     // in: 58 = QR Code
    std::int32_t levelOption;   // in: 1..4 = L..H requested, else automatic; out: level used
    std::int32_t versionOption; // in: 1..40 = that version, else automatic; out: version used
    std::int32_t inputMode;     // in: 0 = bytes, 5 = GB 2312 double-byte text, 26 = UTF-8 bytes
    std::int32_t rows;          // out: module rows, 21..177
    std::int32_t width;         // out: module columns, equal to rows
    // out: module (row y, column x) is dark when bit (x % 7) of moduleRows[y][x / 7] is set.
    unsigned char moduleRows[QrMatrixRows][QrMatrixRowBytes];
    char errorText[QrErrorTextBytes]; // out: "error: ..." or "warning: ...", zero-terminated
};

// A new record with the defaults (all zero, symbology 20, levelOption -1), or nullptr when
// memory is exhausted. Owned by the caller until FreeQrSymbol.
QrSymbol* CreateQrSymbol();

// Encodes length bytes (length 0: up to the terminating zero byte). Returns a status code.
// On success levelOption, versionOption, rows, width and moduleRows hold the symbol and
// errorText is empty; on failure only errorText changes. Safe to call on any thread for
// distinct records.
std::int32_t EncodeQrSymbol(QrSymbol* symbol, const unsigned char* bytes, int length);
std::int32_t EncodeQrSymbol(QrSymbol* symbol, const char* text, int length);

// Releases a record from CreateQrSymbol; nullptr is ignored.
void FreeQrSymbol(QrSymbol* symbol);

// Owns a record from CreateQrSymbol and releases it when it goes.
struct QrSymbolFree {
    void operator()(QrSymbol* symbol) const { FreeQrSymbol(symbol); }
};
using QrSymbolOwner = std::unique_ptr<QrSymbol, QrSymbolFree>;

// CreateQrSymbol in an owner: empty when memory is exhausted.
inline QrSymbolOwner NewQrSymbol()
{
    return QrSymbolOwner(CreateQrSymbol());
}

// Whether module (row, column) of an encoded record is dark.
bool QrModuleDark(const QrSymbol& symbol, int row, int column);

// Data-codeword counts of one version at the levels L, M, Q, H.
struct QrCapacity {
    std::int32_t codewords[4]; // index 0 = L ... 3 = H
};

// Fills capacity for a version 1..40 and returns 0; returns -1 and leaves it untouched otherwise.
std::int32_t QueryQrCapacity(int version, QrCapacity* capacity);

// Writes an encoded record as an 8-bit grayscale JPEG (quality 98, baseline) with a quiet zone
// of width / 10 modules and moduleSize pixels per module. path nullptr means the default file
// (see SetDefaultSymbolJpegPath). The file is written through WriteFileAtomically as a working
// file: an existing plain file is replaced only once the new one is complete and keeps its
// permissions; a link, FIFO or device in its place is left alone. Returns 1 on success, 0 on any
// failure, with errno saying why (EINVAL for a bad record or module size, ENOMEM for a library
// error, else the file error); a failure never leaves a partial file behind.
int WriteSymbolJpeg(const QrSymbol* symbol, int moduleSize, const char* path);

// WriteSymbolJpeg to a file the user named (a batch file, the command line's output): written as
// a user file, so a link is followed only where the protected-symlinks rule allows and a
// read-only file is refused (see FileRole::UserFile). path must not be empty.
int WriteUserSymbolJpeg(const QrSymbol* symbol, int moduleSize, const char* path);

// The file written when WriteSymbolJpeg gets no path. Initially "qr.jpg" in the directory of the
// running executable.
void SetDefaultSymbolJpegPath(const char* path);
std::string DefaultSymbolJpegPath();
