// Encode -> JPEG -> libjpeg -> libzbar and zxing-cpp: the decoded bytes are the input bytes.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>

#include "qrencode/core/qr_tables.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/segmentation.h"
#include "qrencode/symbol_jpeg.h"
#include "test_decoders.h"
#include "tests/common/test_seed.h"

namespace {

std::int64_t Estimate(const std::string& text, int inputMode)
{
    const auto values = MakeCharacterValues(reinterpret_cast<const unsigned char*>(text.data()),
                                            text.size(), inputMode);
    return EstimateBits(AssignSegments(values, inputMode), values);
}

bool HasHanziSegment(const std::string& text, int inputMode)
{
    const auto values = MakeCharacterValues(reinterpret_cast<const unsigned char*>(text.data()),
                                            text.size(), inputMode);
    return AssignSegments(values, inputMode).find('G') != std::string::npos;
}

// Random text mixing digit runs, upper-case alphanumeric runs, arbitrary bytes and (for input
// mode 5) GB 2312 characters, so that every segment mode and mode change occurs. In input mode 5
// the Hanzi runs are short and follow a byte, so they are written in byte mode: the decoders
// under test cannot read the Hanzi mode.
std::string RandomText(std::mt19937& random, std::size_t length, int inputMode)
{
    static const std::string alnum = std::string(AlphanumericCharset);
    std::string text;
    while (text.size() < length) {
        const int kind = int(random() % 4);
        const int run = 1 + int(random() % 14);
        switch (kind) {
        case 0:
            for (int i = 0; i < run; ++i)
                text += char('0' + random() % 10);
            break;
        case 1:
            for (int i = 0; i < run; ++i)
                text += alnum[random() % alnum.size()];
            break;
        case 2:
            if (inputMode == 5) {
                text += char('a' + random() % 26);
                for (int i = 0; i < 1 + run % 6; ++i) {
                    text += char(0xB0 + random() % 0x48);
                    text += char(0xA1 + random() % 0x5E);
                }
            } else {
                for (int i = 0; i < run; ++i)
                    text += char(random() % 256);
            }
            break;
        default:
            for (int i = 0; i < run; ++i)
                text += char(random() % 128);
            break;
        }
    }
    return text;
}

// The longest prefix of text (cut on a character boundary) whose estimate fits `bits`.
std::string LongestFittingPrefix(const std::string& text, std::int64_t bits, int inputMode)
{
    std::size_t low = 0, high = text.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (Estimate(text.substr(0, mid), inputMode) <= bits)
            low = mid;
        else
            high = mid - 1;
    }
    std::string prefix = text.substr(0, low);
    return prefix;
}

struct RoundTrip {
    std::string input;
    int inputMode;
    int version;
    int level;
    int moduleSize;
    bool automaticVersion = false; // ask for version 0 and expect `version` to be chosen
};

void ExpectPixelsShowTheModules(const GrayImage& image, const QrSymbol& symbol, int moduleSize)
{
    const int quiet = QuietZoneModules(symbol.width);
    int wrong = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int row = y / moduleSize - quiet;
            const int column = x / moduleSize - quiet;
            const bool dark = QrModuleDark(symbol, row, column); // false in the quiet zone
            wrong += (image.pixels[std::size_t(y) * image.width + x] < 128) != dark ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0) << "pixels on the wrong side of mid-gray";
}

GrayImage Enlarged(const GrayImage& image, int factor)
{
    GrayImage big;
    big.width = image.width * factor;
    big.height = image.height * factor;
    big.pixels.resize(std::size_t(big.width) * big.height);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            big.pixels[std::size_t(y) * big.width + x] =
                image.pixels[std::size_t(y / factor) * image.width + x / factor];
    return big;
}

void CheckRoundTrip(const RoundTrip& t)
{
    SCOPED_TRACE("version " + std::to_string(t.version) + " level " + std::to_string(t.level) +
                 " module size " + std::to_string(t.moduleSize) + " mode " +
                 std::to_string(t.inputMode) + " length " + std::to_string(t.input.size()));
    QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    symbol->inputMode = t.inputMode;
    symbol->levelOption = t.level;
    symbol->versionOption = t.automaticVersion ? 0 : t.version;
    ASSERT_EQ(EncodeQrSymbol(symbol.get(), t.input.data(), int(t.input.size())), 0)
        << symbol->errorText;
    EXPECT_EQ(symbol->versionOption, t.version);
    EXPECT_EQ(symbol->levelOption, t.level);

    std::vector<std::uint8_t> jpeg;
    ASSERT_EQ(WriteSymbolJpegToMemory(symbol.get(), t.moduleSize, jpeg), 1);
    const auto image = ReadGrayJpeg(jpeg);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, SymbolImageSide(symbol->width, t.moduleSize));
    ASSERT_EQ(image->height, image->width);
    ExpectPixelsShowTheModules(*image, *symbol, t.moduleSize);

    // libzbar's scanner often misses symbols drawn with one-pixel modules; the pixels were just
    // checked, so it reads a nearest-neighbour enlargement of them.
    const auto zbar = DecodeWithZbar(t.moduleSize == 1 ? Enlarged(*image, 2) : *image);
    EXPECT_EQ(zbar.size(), 1u) << "libzbar";
    if (!zbar.empty()) {
        EXPECT_TRUE(zbar[0] == t.input) << "libzbar read other bytes";
    }
    const auto zxing = DecodeWithZxing(*image);
    EXPECT_EQ(zxing.size(), 1u) << "zxing-cpp";
    if (!zxing.empty()) {
        EXPECT_TRUE(zxing[0] == t.input) << "zxing-cpp read other bytes";
    }
}

// Fills version v at level e up to the last whole character, so that neither a smaller version
// nor a higher level would hold it.
std::string FullText(std::mt19937& random, int version, int level, int inputMode)
{
    const std::int64_t capacity = 8 * std::int64_t(DataCodewords(level, version));
    return LongestFittingPrefix(RandomText(random, std::size_t(capacity / 3), inputMode), capacity,
                                inputMode);
}

TEST(RoundTrip, EveryVersionAndLevelInBothInputModes)
{
    std::mt19937 random(TestSeed("EveryVersionAndLevelInBothInputModes", 1215));
    for (int version = 1; version <= 40; ++version) {
        for (int level = 1; level <= 4; ++level) {
            const int inputMode = random() % 2 == 0 ? 0 : 5;
            const std::string text = FullText(random, version, level, inputMode);
            ASSERT_FALSE(HasHanziSegment(text, inputMode));
            // Module sizes from 2 (1 from version 30 down, where the readers still cope with
            // one-pixel modules), with pictures kept under about 900 pixels.
            const int modules = SymbolSize(version) + 2 * QuietZoneModules(SymbolSize(version));
            const int smallest = version <= 30 ? 1 : 2;
            const int largest = std::max(smallest, std::min(20, 900 / modules));
            const int moduleSize = smallest + int(random() % unsigned(largest - smallest + 1));
            // Half the symbols ask for their version, half let it be chosen.
            const bool automatic = random() % 2 == 0;
            CheckRoundTrip({text, inputMode, version, level, moduleSize, automatic});
        }
    }
}

TEST(RoundTrip, EveryModuleSize)
{
    std::mt19937 random(TestSeed("EveryModuleSize", 77));
    for (int moduleSize = 1; moduleSize <= 20; ++moduleSize) {
        const int version = 1 + int(random() % 6);
        const int level = 1 + int(random() % 4);
        const int inputMode = moduleSize % 2 == 0 ? 0 : 5;
        CheckRoundTrip(
            {FullText(random, version, level, inputMode), inputMode, version, level, moduleSize});
    }
}

TEST(RoundTrip, ShortTextsWithAutomaticChoices)
{
    const std::string texts[] = {"A",
                                 "HELLO WORLD",
                                 "01234567",
                                 "https://example.com/?q=1",
                                 std::string("\0\x01\xFF\x80", 4),
                                 "abc\xD6\xD0\xCE\xC4"};
    for (const std::string& text : texts) {
        QrSymbolOwner symbol = NewQrSymbol();
        symbol->symbology = QrSymbologyQrCode;
        ASSERT_EQ(EncodeQrSymbol(symbol.get(), text.data(), int(text.size())), 0);
        std::vector<std::uint8_t> jpeg;
        ASSERT_EQ(WriteSymbolJpegToMemory(symbol.get(), 4, jpeg), 1);
        const auto image = ReadGrayJpeg(jpeg);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(DecodeWithZbar(*image), std::vector<std::string>{text});
        EXPECT_EQ(DecodeWithZxing(*image), std::vector<std::string>{text});
    }
}

} // namespace
