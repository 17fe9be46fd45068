// Symbols from our encoder, drawn as the generation pages draw them and then turned, distorted
// and compressed, must come back with their exact bytes, version and level.

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/decode_engine.h"
#include "decode/geometry.h"
#include "qrencode/core/qr_tables.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"
#include "tests/common/test_seed.h"
#include "tests/decode/gray_image.h"

namespace {

enum class Content { Digits, Alphanumeric, Bytes, Hanzi, Mixed };

struct Case {
    int version;
    int level; // 1..4 requested
    Content content;
    int moduleSize;
    int quarterTurns;
    bool perspective;
    int jpegQuality; // 0: no compression
};

std::string Describe(const Case& c)
{
    std::ostringstream s;
    s << "version " << c.version << " level " << c.level << " content " << int(c.content)
      << " module " << c.moduleSize << " turns " << c.quarterTurns << " perspective "
      << c.perspective << " jpeg " << c.jpegQuality;
    return s.str();
}

// Random text of a kind, `units` characters long (a Hanzi character is two bytes).
std::string MakeText(Content content, int units, std::mt19937& rng)
{
    static const std::string alnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    std::string out;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto hanzi = [&] {
        out += char(pick(0xB0, 0xF7));
        out += char(pick(0xA1, 0xFE));
    };
    for (int i = 0; i < units; ++i) {
        switch (content) {
        case Content::Digits:
            out += char('0' + pick(0, 9));
            break;
        case Content::Alphanumeric:
            out += alnum[std::size_t(pick(0, 44))];
            break;
        case Content::Bytes:
            out += char(pick(0, 255));
            break;
        case Content::Hanzi:
            hanzi();
            break;
        case Content::Mixed:
            // Runs long enough to become segments of their own.
            if ((i / 8) % 3 == 0)
                out += char('0' + pick(0, 9));
            else if ((i / 8) % 3 == 1)
                hanzi();
            else
                out += char(pick(0x20, 0x7E));
            break;
        }
    }
    return out;
}

double BitsPerUnit(Content content)
{
    switch (content) {
    case Content::Digits:
        return 10.0 / 3;
    case Content::Alphanumeric:
        return 5.5;
    case Content::Bytes:
        return 8;
    case Content::Hanzi:
        return 13;
    case Content::Mixed:
        return 12;
    }
    return 8;
}

struct Encoded {
    std::string text;
    int version = 0;
    int level = 0;
    GrayImage image;
};

// Fills most of the requested version; shrinks the text until the encoder keeps that version.
bool Encode(const Case& c, std::mt19937& rng, Encoded& out)
{
    const int capacityBits = DataCodewords(c.level, c.version) * 8;
    // Data of 5,120 bytes or more is skipped by the engine: stay below.
    int units = std::clamp(int(capacityBits * 0.8 / BitsPerUnit(c.content)), 1, 2500);
    for (int attempt = 0; attempt < 12; ++attempt, units = std::max(1, units * 4 / 5)) {
        const std::string text = MakeText(c.content, units, rng);
        QrSymbolOwner symbol = NewQrSymbol();
        symbol->symbology = QrSymbologyQrCode;
        symbol->levelOption = c.level;
        symbol->versionOption = c.version;
        symbol->inputMode = c.content == Content::Hanzi || c.content == Content::Mixed
                                ? QrInputGb2312
                                : QrInputBytes;
        const int status = EncodeQrSymbol(
            symbol.get(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        if (status == QrStatusOk && symbol->versionOption == c.version) {
            out.text = text;
            out.version = symbol->versionOption;
            out.level = symbol->levelOption;
            out.image = SymbolImage(*symbol, c.moduleSize);
            return true;
        }
    }
    return false;
}

GrayImage Transform(const Case& c, const GrayImage& symbol, std::mt19937& rng)
{
    GrayImage image = RotateQuarter(symbol, c.quarterTurns);
    if (c.perspective) {
        // Corners pulled in by up to 6 % of the side, each on its own.
        const double side = image.width;
        std::uniform_real_distribution<double> pull(0.0, 0.06 * side);
        const PointF corners[4] = {{pull(rng), pull(rng)},
                                   {side - pull(rng), pull(rng)},
                                   {side - pull(rng), side - pull(rng)},
                                   {pull(rng), side - pull(rng)}};
        image = Warp(image, image.width, image.height, corners);
    }
    if (c.jpegQuality > 0)
        image = JpegRoundTrip(image, c.jpegQuality);
    return image;
}

// The largest module size at which the symbol still fits the engine's limits.
int FittingModuleSize(int version, int wanted)
{
    const int size = SymbolSize(version);
    return std::clamp(wanted, 1, DECODE_MAX_HEIGHT / (size + 2 * QuietZoneModules(size)));
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const Content contents[] = {Content::Digits, Content::Alphanumeric, Content::Bytes,
                                Content::Hanzi, Content::Mixed};
    // Every version, with level, content, module size, turn and distortion varied along.
    for (int v = 1; v <= 40; ++v) {
        const int module = FittingModuleSize(v, 2 + v % 7);
        cases.push_back({v, 1 + v % 4, contents[v % 5], module, v % 4, v % 5 == 2 && module >= 3,
                         v % 3 == 0 && module >= 2 ? 85 : 0});
    }
    // Every module size, every level and every turn on small symbols.
    for (int m = 1; m <= 8; ++m)
        cases.push_back({3, 1 + m % 4, contents[m % 5], m, m % 4, false, 0});
    for (int level = 1; level <= 4; ++level)
        for (int turns = 0; turns < 4; ++turns)
            cases.push_back({5, level, Content::Hanzi, 4, turns, false, 0});
    // Perspective and compression on their own and together.
    cases.push_back({10, 2, Content::Bytes, 5, 0, true, 0});
    cases.push_back({10, 2, Content::Mixed, 5, 1, true, 75});
    cases.push_back({25, 3, Content::Alphanumeric, 4, 3, true, 90});
    cases.push_back({7, 4, Content::Hanzi, 3, 2, false, 60});
    return cases;
}

TEST(RoundTrip, EncoderSymbolsComeBackExactly)
{
    std::mt19937 rng(TestSeed("RoundTrip", 20261215));
    for (const Case& c : Cases()) {
        SCOPED_TRACE(Describe(c));
        Encoded encoded;
        ASSERT_TRUE(Encode(c, rng, encoded));
        const GrayImage image = Transform(c, encoded.image, rng);
        const DecodeOutcome outcome = DecodeGray(image.View(), 8);
        EXPECT_EQ(outcome.records.size(), 1u);
        if (outcome.records.size() != 1)
            continue;
        const DecodeResult& record = outcome.records[0];
        EXPECT_EQ(Hex(std::string(record.data, std::size_t(record.dataLength))), Hex(encoded.text));
        EXPECT_EQ(record.qrVersion, encoded.version);
        EXPECT_EQ(record.qrEccLevel, encoded.level - 1);
    }
}

} // namespace
