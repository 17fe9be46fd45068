#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Reads QR Code symbols from an 8-bit gray image. The data of each symbol comes back as the raw
// bytes of its segments, with no character-set conversion; GB 2312 Hanzi-mode segments are read
// as well as the standard modes. No Qt here: the engine is plain C++ over libzbar.

// Symbol type number of a QR Code, the only type produced.
inline constexpr std::int32_t DECODE_SYMBOL_QR = 64;

// Size of DecodeResult::data: the longest data (5,119 bytes) plus its terminating zero byte,
// rounded up. Symbols with DECODE_DATA_SKIP_LENGTH bytes or more are skipped.
inline constexpr int DECODE_DATA_BYTES = 5124;
inline constexpr int DECODE_DATA_SKIP_LENGTH = 5120;

// Most symbols read from one image, so the most records one call fills whatever maxResults
// is (a joined structured-append group fills one record for all its members).
inline constexpr int DECODE_MAX_SYMBOLS = 32;

// Largest image accepted, both limits inclusive.
inline constexpr int DECODE_MAX_WIDTH = 1280;
inline constexpr int DECODE_MAX_HEIGHT = 1024;

// Negative results of DecodeGrayImage, listed in the order in which they are checked.
inline constexpr std::int32_t DECODE_ERROR_NO_MEMORY = -9;     // working memory not obtained
inline constexpr std::int32_t DECODE_ERROR_TOO_LARGE = -8;     // width > 1280 or height > 1024
inline constexpr std::int32_t DECODE_ERROR_READER_CREATE = -1; // reader cannot be created
inline constexpr std::int32_t DECODE_ERROR_READER_INIT = -2;   // reader cannot be initialised
inline constexpr std::int32_t DECODE_ERROR_IMAGE_CREATE = -3;  // reader's image cannot be created

// Error-correction levels as stored in DecodeResult::qrEccLevel.
inline constexpr std::int32_t DECODE_ECC_L = 0;
inline constexpr std::int32_t DECODE_ECC_M = 1;
inline constexpr std::int32_t DECODE_ECC_Q = 2;
inline constexpr std::int32_t DECODE_ECC_H = 3;

// Most ECI designators one record keeps. Data that switches character set more often reads
// the rest in the set of the last one kept.
inline constexpr int DECODE_MAX_ECI_SWITCHES = 16;

// An ECI designator in the data: from byte `offset` of the data on (up to the next one), the
// bytes are meant in the character set that the designator value `eci` names.
struct DecodeEciSwitch {
    std::int32_t offset;
    std::int32_t eci;
};

// Bits of DecodeResult::textModes: the data holds Kanji-mode segments (Shift JIS bytes) or
// Hanzi-mode segments (GB 2312 bytes), which tell the character set of the data around them.
inline constexpr std::int32_t DECODE_TEXT_KANJI = 1;
inline constexpr std::int32_t DECODE_TEXT_HANZI = 2;

// One decoded symbol: a plain fixed-size record, so that arrays of it can be cleared and filled
// in place.
struct DecodeResult {
    std::int32_t symbolType;      // always DECODE_SYMBOL_QR
    std::int32_t dataLength;      // number of data bytes, 0 to 5,119
    char data[DECODE_DATA_BYTES]; // the data bytes, then one zero byte; the rest is meaningless
    std::int32_t qrVersion;       // 1 to 40; 0 for a joined structured-append group
    std::int32_t qrEccLevel;      // DECODE_ECC_L..H; 0 for a joined structured-append group
    // The ECI designators in the data, in data order; 0 to DECODE_MAX_ECI_SWITCHES are used.
    std::int32_t eciSwitchCount;
    DecodeEciSwitch eciSwitches[DECODE_MAX_ECI_SWITCHES];
    std::int32_t textModes; // DECODE_TEXT_KANJI and DECODE_TEXT_HANZI, or 0
};

// A gray image the caller owns: 8 bits per pixel (0 black, 255 white), rows from the top, each
// row starting stride bytes after the one before. A stride of 0 means rows without gaps.
struct GrayImageView {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// What one decode gives: the records in the order the symbols are found, or an error and no
// records. A vector rather than a fixed array: the most records one call fills (32) are 160 KB,
// too much to return by value on a capture thread's stack, while most frames hold one code or
// none and the list holds only what was found.
struct DecodeOutcome {
    std::int32_t error = 0; // 0, or one of the negative DECODE_ERROR_* codes
    std::vector<DecodeResult> records;
    // A position in image pixels.
    struct Point {
        double x = 0, y = 0;
    };
    using Centre = Point;
    // Where each record's symbol lies: the centre of the symbol (of its first member found, for
    // a joined group) in image pixels, one per record, in the same order.
    std::vector<Centre> centres;
    // The same symbol's four outer corners in image pixels, in the symbol's own order (top left,
    // top right, bottom right, bottom left as it reads, whichever way it is turned in the image),
    // one per record, in the same order.
    struct Outline {
        std::array<Point, 4> corners;
    };
    std::vector<Outline> outlines;
    // The value of the first ECI designator in each record's data (the character set its bytes
    // are meant in; of the first member that has one, for a joined group), -1 where there is
    // none; one per record, in the same order.
    std::vector<std::int32_t> ecis;
};

// Decodes the QR codes in the image, keeping at most maxResults records. Rows with gaps are
// packed into a copy first (the reader needs them without). An image without a readable code,
// a null or empty view, or a stride shorter than the width gives no records and no error. The
// pixels are only read during the call.
//
// The work per call is bounded whatever the image shows: an image crowded with finder-like
// patterns is read by the engine's own search alone, and only so many candidate symbols are
// tried, so such an image costs a small multiple of a blank one. Codes in it may be missed.
//
// The engine keeps nothing between calls, so calls on several threads may overlap.
DecodeOutcome DecodeGray(const GrayImageView& image, int maxResults = DECODE_MAX_SYMBOLS);

class WorkBudget;

// The same, for one of several calls bounded together (the tiles of one large picture): each
// call spends at most what a call of its own could, and no more than is left of `shared`, which
// it charges with what it spent; a libzbar scan needs one of the scans `shared` allows. Once
// `shared` is spent, further calls
// try no candidate symbols and find nothing, so the calls together cost a bounded amount
// whatever the images show.
DecodeOutcome DecodeGray(const GrayImageView& image, int maxResults, WorkBudget& shared);

// The same decode into an array of at least maxResults records that the caller provides, for a
// gray image of width x height bytes without gaps between rows. Returns the number of records
// filled, or one of the negative DECODE_ERROR_* codes.
std::int32_t DecodeGrayImage(const unsigned char* pixels, int width, int height,
                             DecodeResult* results, int maxResults);
