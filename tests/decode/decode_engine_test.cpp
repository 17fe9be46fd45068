// Result codes, limits, the record layout and several symbols per image.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/decode_engine.h"
#include "decode/geometry.h"
#include "decode/work_budget.h"
#include "qrencode/symbol_jpeg.h"
#include "tests/common/test_seed.h"
#include "tests/decode/gray_image.h"

namespace {

int Decode(const GrayImage& image, std::vector<DecodeResult>& results)
{
    return DecodeGrayImage(image.pixels.data(), image.width, image.height, results.data(),
                           int(results.size()));
}

TEST(EngineLimits, LargestImageIsAcceptedOneMoreIsRefused)
{
    struct Size {
        int width, height, expected;
    };
    const GrayImage symbol = EncodeSymbolImage("limits", 6);
    for (const Size s : {Size{1280, 1024, 1}, Size{1281, 1024, DECODE_ERROR_TOO_LARGE},
                         Size{1280, 1025, DECODE_ERROR_TOO_LARGE}, Size{1, 1, 0}}) {
        GrayImage canvas = Blank(s.width, s.height);
        Paste(canvas, symbol, s.width - symbol.width - 3, s.height - symbol.height - 3);
        std::vector<DecodeResult> results(8);
        EXPECT_EQ(Decode(canvas, results), s.expected) << s.width << " x " << s.height;
    }
}

TEST(EngineLimits, EmptyImagesGiveNothing)
{
    std::vector<DecodeResult> results(1);
    const GrayImage white = Blank(640, 480, 255), black = Blank(640, 480, 0);
    EXPECT_EQ(Decode(white, results), 0);
    EXPECT_EQ(Decode(black, results), 0);
    EXPECT_EQ(DecodeGrayImage(nullptr, 0, 0, results.data(), 1), 0);
    EXPECT_EQ(DecodeGrayImage(white.pixels.data(), 640, 480, results.data(), 0), 0);
}

TEST(EngineLimits, DataOf5120BytesOrMoreIsSkipped)
{
    // The longest data any symbol holds are digits; 5,119 still fit a record, 5,120 do not.
    for (const int digits : {5119, 5120}) {
        const GrayImage image = EncodeSymbolImage(std::string(std::size_t(digits), '7'), 4, 40, 1);
        std::vector<DecodeResult> results(2);
        const int n = Decode(image, results);
        if (digits == 5119) {
            ASSERT_EQ(n, 1);
            EXPECT_EQ(results[0].dataLength, 5119);
            EXPECT_EQ(results[0].data[5119], 0);
            EXPECT_EQ(results[0].qrVersion, 40);
        } else {
            EXPECT_EQ(n, 0);
        }
    }
}

// A 1280 x 1024 image with `count` (up to 40) symbols of distinct text, eight per row.
GrayImage ManySymbols(int count, std::set<std::string>& texts)
{
    GrayImage canvas = Blank(1280, 1024);
    for (int i = 0; i < count; ++i) {
        const std::string text = "symbol " + std::to_string(i);
        texts.insert(text);
        Paste(canvas, EncodeSymbolImage(text, 4), 20 + (i % 8) * 156, 40 + (i / 8) * 196);
    }
    return canvas;
}

TEST(EngineSymbols, SeveralCodesInOneImageAreAllRead)
{
    std::set<std::string> texts;
    const GrayImage image = ManySymbols(7, texts);
    std::vector<DecodeResult> results(8);
    const int n = Decode(image, results);
    ASSERT_EQ(n, 7);
    std::set<std::string> got;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(results[i].symbolType, DECODE_SYMBOL_QR);
        got.insert(std::string(results[i].data, std::size_t(results[i].dataLength)));
    }
    EXPECT_EQ(got, texts);
}

// Every code of a crowded frame is read up to the most records one call gives: a frame with
// many codes has many finder patterns, yet is no attack. Beyond maxResults, exactly
// maxResults distinct records.
TEST(EngineSymbols, UpToThirtyTwoCodesAreAllReadAndMaxResultsIsExact)
{
    for (const int count : {8, 12, 16, 24, 32, 40}) {
        std::set<std::string> texts;
        const GrayImage image = ManySymbols(count, texts);
        for (const int maxResults : {1, 3, 8, 16, 31, 32}) {
            // Exactly maxResults records: a write beyond them is caught by the sanitizer build.
            auto results = std::vector<DecodeResult>(std::size_t(maxResults));
            ASSERT_EQ(Decode(image, results), std::min(count, maxResults))
                << count << " codes, maxResults " << maxResults;
            std::set<std::string> got;
            for (int i = 0; i < std::min(count, maxResults); ++i)
                got.insert(std::string(results[std::size_t(i)].data,
                                       std::size_t(results[std::size_t(i)].dataLength)));
            EXPECT_EQ(got.size(), std::size_t(std::min(count, maxResults)))
                << "no symbol is read twice";
            for (const auto& t : got)
                EXPECT_TRUE(texts.count(t)) << t;
        }
    }
}

TEST(EngineSymbols, RecordCarriesVersionLevelAndZeroByte)
{
    const GrayImage image = EncodeSymbolImage("HELLO WORLD", 5, 3, 2);
    std::vector<DecodeResult> results(1);
    std::fill_n(reinterpret_cast<char*>(results.data()), sizeof(DecodeResult), 'x');
    ASSERT_EQ(Decode(image, results), 1);
    EXPECT_EQ(results[0].symbolType, 64);
    EXPECT_EQ(results[0].dataLength, 11);
    EXPECT_STREQ(results[0].data, "HELLO WORLD");
    EXPECT_EQ(results[0].qrVersion, 3);
    EXPECT_GE(results[0].qrEccLevel, DECODE_ECC_M); // the encoder may raise the level
}

TEST(EngineSymbols, MirroredSymbolIsRead)
{
    const GrayImage symbol = EncodeSymbolImage("mirror", 5);
    GrayImage mirrored = symbol;
    for (int y = 0; y < symbol.height; ++y)
        for (int x = 0; x < symbol.width; ++x)
            mirrored.pixels[std::size_t(y) * symbol.width + std::size_t(x)] =
                symbol.pixels[std::size_t(y) * symbol.width + std::size_t(symbol.width - 1 - x)];
    std::vector<DecodeResult> results(1);
    ASSERT_EQ(Decode(mirrored, results), 1);
    EXPECT_STREQ(results[0].data, "mirror");
}

// The value call over views of rows with gaps: the engine sees only the width of each row.
TEST(EngineView, RowsWithGapsReadAsThePackedImage)
{
    const GrayImage symbol = EncodeSymbolImage("view", 4);
    GrayImage packed = Blank(301, 240);
    Paste(packed, symbol, 20, 10);
    struct Case {
        int stride;
        unsigned char gap; // the bytes between rows, which the engine must not read as pixels
    };
    for (const Case c : {Case{0, 0}, Case{301, 0}, Case{304, 0}, Case{304, 255}, Case{640, 0}}) {
        const int stride = c.stride == 0 ? packed.width : c.stride;
        std::vector<unsigned char> rows(std::size_t(stride) * std::size_t(packed.height), c.gap);
        for (int y = 0; y < packed.height; ++y)
            std::copy_n(packed.pixels.begin() + std::ptrdiff_t(y) * packed.width, packed.width,
                        rows.begin() + std::ptrdiff_t(y) * stride);
        const DecodeOutcome outcome =
            DecodeGray({rows.data(), packed.width, packed.height, c.stride});
        EXPECT_EQ(outcome.error, 0) << "stride " << c.stride;
        ASSERT_EQ(outcome.records.size(), 1u) << "stride " << c.stride;
        EXPECT_STREQ(outcome.records[0].data, "view");
    }
}

TEST(EngineView, ErrorsAndLimitsComeBackInTheOutcome)
{
    std::set<std::string> texts;
    const GrayImage crowded = ManySymbols(12, texts);
    const DecodeOutcome all = DecodeGray(crowded.View());
    EXPECT_EQ(all.error, 0);
    EXPECT_EQ(all.records.size(), 12u) << "the default keeps every record one call gives";
    EXPECT_EQ(DecodeGray(crowded.View(), 5).records.size(), 5u);
    EXPECT_TRUE(DecodeGray(crowded.View(), 0).records.empty());

    const GrayImage large = Blank(1281, 20);
    const DecodeOutcome refused = DecodeGray(large.View());
    EXPECT_EQ(refused.error, DECODE_ERROR_TOO_LARGE);
    EXPECT_TRUE(refused.records.empty());
    EXPECT_EQ(DecodeGray({large.pixels.data(), 1281, 20, 1300}).error, DECODE_ERROR_TOO_LARGE);

    // A stride shorter than a row is a view of nothing, not a read beyond the pixels.
    const DecodeOutcome narrow = DecodeGray({crowded.pixels.data(), 1280, 1024, 1000});
    EXPECT_EQ(narrow.error, 0);
    EXPECT_TRUE(narrow.records.empty());
    EXPECT_TRUE(DecodeGray({}).records.empty());
}

// A patch of finder-like patterns (7 x 7 one-pixel modules with a one-pixel gap) at the top
// left of the image: rows x columns of them.
void DrawFinderGrid(GrayImage& image, int rows, int columns)
{
    for (int y = 0; y < rows * 8; ++y)
        for (int x = 0; x < columns * 8; ++x) {
            const int mx = x % 8, my = y % 8;
            const int ring = std::min(std::min(mx, my), std::min(6 - mx, 6 - my));
            if (mx != 7 && my != 7 && ring != 1)
                image.pixels[std::size_t(y) * image.width + std::size_t(x)] = 0;
        }
}

TEST(EngineSymbols, SymbolOnlyLibzbarLocatesIsReadWhereverItLies)
{
    // Two finder patterns lose the corner modules of their outer ring that a diagonal through
    // the centre crosses: our finder search turns them away, libzbar (which looks along rows
    // and columns) still locates the symbol round the one left whole. libzbar scans only the
    // part of the frame round that pattern, so what it reports must be put back in place.
    constexpr int kModule = 4, kVersion = 2, kSize = 17 + 4 * kVersion;
    GrayImage symbol = EncodeSymbolImage("located by libzbar", kModule, kVersion);
    const int quiet = (symbol.width / kModule - kSize) / 2;
    const auto lighten = [&](int column, int row) {
        for (int y = 0; y < kModule; ++y)
            for (int x = 0; x < kModule; ++x)
                symbol.pixels[std::size_t((quiet + row) * kModule + y) * symbol.width +
                              std::size_t((quiet + column) * kModule + x)] = 255;
    };
    for (const int origin : {0, kSize - 7}) { // the top-left and top-right finders
        lighten(origin, 0);
        lighten(origin + 6, 6);
    }
    struct Place {
        int x, y;
    };
    for (const Place at :
         {Place{0, 0}, Place{700, 520}, Place{1280 - symbol.width, 1024 - symbol.height}}) {
        GrayImage canvas = Blank(1280, 1024);
        Paste(canvas, symbol, at.x, at.y);
        std::vector<DecodeResult> results(4);
        ASSERT_EQ(Decode(canvas, results), 1) << at.x << ", " << at.y;
        EXPECT_STREQ(results[0].data, "located by libzbar");
    }
}

// Each record comes with its symbol's outer corners in the symbol's own order, wherever it lies,
// however it is turned and whichever search located it: our finder search, or libzbar round a
// symbol whose finders our search turns away.
struct OutlineCase {
    const char* name;
    int quarterTurns;   // clockwise
    bool finderCorners; // the corner modules of two finders lightened: only libzbar locates it
    int x, y;           // where the symbol's picture lies in the frame
};

class EngineOutlines : public testing::TestWithParam<OutlineCase> {};

TEST_P(EngineOutlines, CornersLieOnTheSymbol)
{
    const OutlineCase& c = GetParam();
    constexpr int kModule = 4, kVersion = 2, kSize = 17 + 4 * kVersion;
    constexpr int kQuiet = QuietZoneModules(kSize);
    GrayImage symbol = EncodeSymbolImage("outlined", kModule, kVersion);
    if (c.finderCorners)
        for (const int origin : {0, kSize - 7})
            for (const int at : {0, 6})
                for (int y = 0; y < kModule; ++y)
                    for (int x = 0; x < kModule; ++x)
                        symbol.pixels[std::size_t((kQuiet + at) * kModule + y) * symbol.width +
                                      std::size_t((kQuiet + origin + at) * kModule + x)] = 255;
    GrayImage canvas = Blank(1280, 1024);
    Paste(canvas, RotateQuarter(symbol, c.quarterTurns), c.x, c.y);
    const DecodeOutcome outcome = DecodeGray(canvas.View(), 8);
    ASSERT_EQ(outcome.records.size(), 1u) << c.name;
    ASSERT_EQ(outcome.outlines.size(), 1u);

    // The symbol's corners upright (top left, top right, bottom right, bottom left), each turned
    // with the picture.
    const double low = kQuiet * kModule, high = (kQuiet + kSize) * kModule;
    const double side = symbol.width;
    std::array<PointF, 4> expected = {PointF{low, low}, PointF{high, low}, PointF{high, high},
                                      PointF{low, high}};
    for (PointF& corner : expected) {
        for (int turn = 0; turn < c.quarterTurns; ++turn)
            corner = PointF{side - corner.y, corner.x};
        corner = corner + PointF{double(c.x), double(c.y)};
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const DecodeOutcome::Point got = outcome.outlines[0].corners[k];
        EXPECT_LE(std::hypot(got.x - expected[k].x, got.y - expected[k].y), kModule)
            << c.name << ", corner " << k << " at " << got.x << ", " << got.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, EngineOutlines,
                         testing::ValuesIn(std::vector<OutlineCase>{
                             {"upright", 0, false, 100, 80},
                             {"quarter_turn", 1, false, 900, 600},
                             {"upside_down", 2, false, 500, 300},
                             {"located_by_libzbar", 0, true, 700, 520},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

// Sensor noise of 25 to 40 levels over the whole frame (a dim room): rows break the finder's
// runs here and there, and the upper part of the frame alone holds hundreds of chance patterns
// before the scan reaches the code below. Most such frames are read, whichever way round the
// code is printed and with one of its finders covered: the chance patterns that fail as
// symbols printed dark on light must not use up the tries of light-on-dark symbols, nor those
// of symbols whose third finder is guessed: with one count of failed tries for the whole
// frame, neither of those was read at all.
TEST(EngineSymbols, CodesUnderHeavyNoiseAreRead)
{
    struct Kind {
        const char* name;
        bool lightOnDark, finderCovered;
        double sigma; // of the noise, in levels
        int atLeast;  // of kFrames
    };
    const std::uint32_t seed = TestSeed("CodesUnderHeavyNoiseAreRead", 1);
    const GrayImage symbol = EncodeSymbolImage("under heavy noise", 4, 3);
    constexpr int kFrames = 10, kModule = 4, kSize = 29; // version 3
    constexpr int kQuiet = QuietZoneModules(kSize);
    ASSERT_EQ(symbol.width, (kSize + 2 * kQuiet) * kModule);
    for (const Kind kind :
         {Kind{"dark on light", false, false, 40, 8}, Kind{"light on dark", true, false, 40, 6},
          Kind{"top right finder covered", false, true, 25, 7}}) {
        GrayImage code = symbol;
        if (kind.finderCovered) {
            // The finder with its separator, light as the quiet zone.
            for (int y = kQuiet * kModule; y < (kQuiet + 8) * kModule; ++y)
                for (int x = (kQuiet + kSize - 8) * kModule; x < (kQuiet + kSize) * kModule; ++x)
                    code.pixels[std::size_t(y) * std::size_t(code.width) + std::size_t(x)] = 255;
        }
        int read = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            std::mt19937 rng(seed + std::uint32_t(frame));
            std::normal_distribution<double> noise(0, kind.sigma);
            GrayImage canvas = Blank(1280, 1024, 128);
            Paste(canvas, code, 560, 700);
            for (auto& p : canvas.pixels) {
                const bool dark = (p == 0) != kind.lightOnDark;
                const double level = p == 128 ? 128 : dark ? 50 : 210;
                p = static_cast<unsigned char>(std::clamp(level + noise(rng), 0.0, 255.0));
            }
            std::vector<DecodeResult> results(4);
            if (Decode(canvas, results) == 1 && std::string(results[0].data) == "under heavy noise")
                ++read;
        }
        std::printf("%s: %d of %d\n", kind.name, read, kFrames);
        EXPECT_GE(read, kind.atLeast) << kind.name << ", of " << kFrames;
    }
}

TEST(EngineSymbols, CodeBesideACrowdOfFinderPatternsIsRead)
{
    // The crowd makes the engine skip libzbar's scan (which would take seconds over it) and
    // cap the triples it tries; a clean code beside it is still read by the engine's own search.
    struct Crowd {
        int rows, columns;
    };
    const GrayImage symbol = EncodeSymbolImage("beside the crowd", 4);
    for (const Crowd c : {Crowd{4, 4}, Crowd{5, 5}, Crowd{16, 16}}) {
        GrayImage canvas = Blank(640, 480);
        DrawFinderGrid(canvas, c.rows, c.columns);
        Paste(canvas, symbol, 300, 200);
        std::vector<DecodeResult> results(8);
        ASSERT_EQ(Decode(canvas, results), 1) << c.rows << " x " << c.columns;
        EXPECT_STREQ(results[0].data, "beside the crowd");
    }
}

// Rows of codes none of which can be read: every copy of one version 2 symbol at 3 pixels a
// module has a third of its modules flipped, all but the finders, their separators, the format
// information and the timing lines, so each looks like a symbol until error correction fails.
GrayImage UnreadableCodesFrame(std::uint32_t seed)
{
    constexpr int kModule = 3;
    const GrayImage symbol = EncodeSymbolImage("unreadable", kModule, 2, 1);
    constexpr int size = 25, quiet = QuietZoneModules(size);
    const auto function = [&](int r, int c) {
        return (r < 9 && c < 9) || (r < 9 && c >= size - 8) || (r >= size - 8 && c < 9) || r == 6 ||
               c == 6;
    };
    std::mt19937 rng(seed);
    GrayImage frame = Blank(1280, 1024);
    for (int y = 0; y + symbol.height <= frame.height; y += symbol.height)
        for (int x = 0; x + symbol.width <= frame.width; x += symbol.width) {
            GrayImage copy = symbol;
            for (int r = 0; r < size; ++r)
                for (int c = 0; c < size; ++c) {
                    if (function(r, c) || rng() % 3 != 0)
                        continue;
                    for (int py = 0; py < kModule; ++py)
                        for (int px = 0; px < kModule; ++px) {
                            auto& p = copy.pixels[std::size_t((quiet + r) * kModule + py) *
                                                      std::size_t(copy.width) +
                                                  std::size_t((quiet + c) * kModule + px)];
                            p = static_cast<unsigned char>(255 - p);
                        }
                }
            Paste(frame, copy, x, y);
        }
    return frame;
}

// Calls that share one budget (the tiles of a large picture) are bounded together: frames that
// spend all a call may leave the shared budget spent after a few calls, and from then on a call
// spends nothing and tries nothing, not even a clean code, which a call of its own reads.
TEST(EngineBudget, CallsSharingABudgetAreBoundedTogether)
{
    const GrayImage unreadable = UnreadableCodesFrame(TestSeed("CallsSharingABudget", 22));
    const std::int64_t frame = WorkBudget::ForFrame(1280, 1024).Left();
    WorkBudget shared(2 * frame);
    for (int call = 0; call < 6; ++call)
        EXPECT_TRUE(DecodeGray(unreadable.View(), 8, shared).records.empty());
    ASSERT_TRUE(shared.Exhausted());
    // What a call may overrun the budget by: the last step of a read, not another call's worth.
    EXPECT_GT(shared.Left(), -frame);

    GrayImage clean = Blank(640, 480);
    Paste(clean, EncodeSymbolImage("read with a budget left", 4), 200, 120);
    const std::int64_t left = shared.Left();
    EXPECT_TRUE(DecodeGray(clean.View(), 8, shared).records.empty());
    EXPECT_EQ(shared.Left(), left);
    WorkBudget own(frame);
    const DecodeOutcome read = DecodeGray(clean.View(), 8, own);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_STREQ(read.records[0].data, "read with a budget left");
    EXPECT_LT(own.Left(), frame);
}

// A clean code at the start of a sheet of unreadable ones is read. Three finders of copies far
// apart make as square a triangle as one copy's own, of a version several times larger; tried
// first, a failed read of that phantom would spend all that reading the clean code needs.
TEST(EngineBudget, CleanCodeAmongUnreadableOnesIsRead)
{
    const GrayImage unreadable = UnreadableCodesFrame(TestSeed("CleanCodeAmongUnreadable", 5));
    std::vector<DecodeResult> results(8);
    GrayImage frame = unreadable;
    ASSERT_EQ(Decode(frame, results), 0);
    const GrayImage clean = EncodeSymbolImage("clean among unreadable", 3, 2, 1);
    for (const int column : {0, 1, 2}) {
        frame = unreadable;
        Paste(frame, clean, column * clean.width, 0);
        ASSERT_EQ(Decode(frame, results), 1) << "column " << column;
        EXPECT_STREQ(results[0].data, "clean among unreadable");
    }
}

// A sheet of labels that all carry the same code: as many records as asked for, each code read
// on its own, whatever the module size.
TEST(EngineSymbols, SheetOfEqualCodesIsRead)
{
    for (const int module : {2, 3, 4}) {
        const GrayImage label = EncodeSymbolImage("one of many equal labels", module, 2, 1);
        GrayImage sheet = Blank(1280, 1024);
        for (int y = 0; y + label.height <= sheet.height; y += label.height)
            for (int x = 0; x + label.width <= sheet.width; x += label.width)
                Paste(sheet, label, x, y);
        std::vector<DecodeResult> results(DECODE_MAX_SYMBOLS);
        ASSERT_EQ(Decode(sheet, results), DECODE_MAX_SYMBOLS) << module << " pixels a module";
        for (const auto& r : results)
            EXPECT_STREQ(r.data, "one of many equal labels");
    }
}

// Each finder pattern in turn covered (with its separator and a module of the quiet zone) by a
// light sticker or a dark blot: the other two finders, the timing lines and the alignment
// patterns still place the grid. Versions from 7 on carry version information beside the
// finders, one copy of which may be lost with the covered one.
TEST(EngineSymbols, SymbolWithOneFinderCoveredIsRead)
{
    const int module = 3, quiet = 4;
    for (const int version : {2, 8, 15}) {
        const GrayImage symbol = EncodeSymbolImage("one finder covered", module, version, 2);
        const int side = symbol.width / module - 2 * quiet; // modules across the symbol
        for (int corner = 0; corner < 3; ++corner)
            for (const unsigned char shade : {235, 25}) {
                GrayImage covered = symbol;
                const int left = quiet + (corner == 1 ? side - 8 : -1);
                const int top = quiet + (corner == 2 ? side - 8 : -1);
                for (int y = top * module; y < (top + 9) * module; ++y)
                    for (int x = left * module; x < (left + 9) * module; ++x)
                        covered.pixels[std::size_t(y) * covered.width + std::size_t(x)] = shade;
                std::vector<DecodeResult> results(2);
                ASSERT_EQ(Decode(covered, results), 1)
                    << "version " << version << " corner " << corner << " shade " << int(shade);
                EXPECT_STREQ(results[0].data, "one finder covered");
                EXPECT_EQ(results[0].qrVersion, version);
            }
    }
}

// Scenes that other readers read: a small code printed inside a larger one, round finder
// patterns with dot modules, a code seen steeply, a code filling the frame with a solid black
// block over its data.
struct Scene {
    const char* name;
    GrayImage (*draw)();
    std::vector<std::string> texts;
};

// Module (row, column) of a symbol drawn at one pixel per module with its quiet zone.
bool DarkModule(const GrayImage& symbol, int quiet, int row, int column)
{
    return symbol.pixels[std::size_t(row + quiet) * symbol.width + std::size_t(column + quiet)] ==
           0;
}

GrayImage CodeInsideACode()
{
    GrayImage outer = EncodeSymbolImage("the outer code, at level H", 6, 6, 4);
    const GrayImage inner = EncodeSymbolImage("inner", 3, 1, 1); // its own quiet zone: light
    Paste(outer, inner, (outer.width - inner.width) / 2, (outer.height - inner.height) / 2);
    GrayImage canvas = Blank(640, 480, 200);
    Paste(canvas, outer, 150, 80);
    return canvas;
}

GrayImage RoundFindersAndDots()
{
    const int version = 3, modules = 29, perModule = 8;
    const GrayImage symbol = EncodeSymbolImage("round finders, dot modules", 1, version, 2);
    const int quiet = (symbol.width - modules) / 2;
    struct Round {
        double x, y, outer; // centre and outer radius, in modules
    };
    const Round rounds[] = {{3.5, 3.5, 3.5},
                            {modules - 3.5, 3.5, 3.5},
                            {3.5, modules - 3.5, 3.5},
                            {modules - 6.5, modules - 6.5, 2.5}};
    GrayImage canvas = Blank(640, 480);
    const int left = 80, top = 40;
    for (int y = 0; y < modules * perModule; ++y)
        for (int x = 0; x < modules * perModule; ++x) {
            const double mx = (x + 0.5) / perModule, my = (y + 0.5) / perModule;
            bool dark = DarkModule(symbol, quiet, int(my), int(mx)) &&
                        std::hypot(mx - int(mx) - 0.5, my - int(my) - 0.5) < 0.4;
            for (const Round& r : rounds)
                if (std::fabs(mx - r.x) < r.outer && std::fabs(my - r.y) < r.outer) {
                    // A ring one module wide round a disc, where the square pattern was.
                    const double d = std::hypot(mx - r.x, my - r.y);
                    dark = d < r.outer && (d >= r.outer - 1 || d < r.outer - 2);
                }
            if (dark)
                canvas.pixels[std::size_t(top + y) * canvas.width + std::size_t(left + x)] = 0;
        }
    return canvas;
}

GrayImage SeenSteeply()
{
    // Tilted some 60 degrees away: half as tall as wide, the far edge shorter.
    const GrayImage symbol = EncodeSymbolImage("seen steeply", 8, 2, 2);
    const PointF corners[4] = {{150, 140}, {470, 140}, {500, 300}, {120, 300}};
    return Warp(symbol, 640, 480, corners);
}

GrayImage FillingTheFrameWithABlackBlock()
{
    const int modules = 25, perModule = 18;
    const GrayImage symbol = EncodeSymbolImage("screen", 1, 2, 4);
    const int quiet = (symbol.width - modules) / 2;
    // No quiet zone above: the frame's edge cuts it to a third of a module.
    GrayImage canvas = Blank(640, 480, 215);
    const int left = 95, top = 6;
    for (int y = top; y < canvas.height; ++y)
        for (int x = left; x < left + modules * perModule; ++x) {
            const int row = (y - top) / perModule, column = (x - left) / perModule;
            const bool block = row >= 10 && row < 17 && column >= 9 && column < 18;
            if (row < modules && (block || DarkModule(symbol, quiet, row, column)))
                canvas.pixels[std::size_t(y) * canvas.width + std::size_t(x)] = 35;
        }
    return canvas;
}

const Scene kScenes[] = {
    {"code_inside_a_code", CodeInsideACode, {"the outer code, at level H", "inner"}},
    {"round_finders_and_dots", RoundFindersAndDots, {"round finders, dot modules"}},
    {"seen_steeply", SeenSteeply, {"seen steeply"}},
    {"filling_the_frame_with_a_black_block", FillingTheFrameWithABlackBlock, {"screen"}},
};

class EngineScenes : public testing::TestWithParam<Scene> {};

TEST_P(EngineScenes, EveryCodeIsRead)
{
    const Scene& scene = GetParam();
    std::vector<DecodeResult> results(8);
    const int n = Decode(scene.draw(), results);
    std::multiset<std::string> read;
    for (int i = 0; i < n; ++i)
        read.emplace(results[std::size_t(i)].data, std::size_t(results[std::size_t(i)].dataLength));
    EXPECT_EQ(read, std::multiset<std::string>(scene.texts.begin(), scene.texts.end()));
}

INSTANTIATE_TEST_SUITE_P(Scenes, EngineScenes, testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
