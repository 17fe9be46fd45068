// Frame preparation (gray formula, stride, flip, padding, depths, bounds) and the hand-off of
// results through the locked result area and the posted notifications.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "decode/decode_frame.h"
#include "decode/gray_frame.h"
#include "platform/notify.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"
#include "tests/decode/gray_image.h"
#include "tests/decode/test_seed.h"

namespace {

// A bottom-up bitmap of the picture: blue, green, red (and a fourth byte at 32 bits).
std::vector<unsigned char> FrameOf(const GrayImage& picture, int bitsPerPixel,
                                   unsigned char fourth = 0)
{
    const int b = bitsPerPixel / 8;
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and are
    // stored in 16.
    const std::size_t rowBytes = (std::size_t(picture.width) * b + 3) / 4 * 4;
    // Padding keeps the value 0xEE, so a reader that took it for pixels would give values the
    // pictures here do not contain.
    std::vector<unsigned char> frame(rowBytes * std::size_t(picture.height), 0xEE);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Picture row 0 goes to the last stored row, so the row index is reversed here and
            // nowhere else in the helper.
            unsigned char* p =
                frame.data() + rowBytes * std::size_t(picture.height - 1 - y) + std::size_t(x) * b;
            // With all three colours equal, the gray formula gives the picture's value back, or
            // one less where the double sum falls just short, as 128 does.
            p[0] = p[1] = p[2] = picture.pixels[std::size_t(y) * picture.width + x];
            if (b == 4)
                p[3] = fourth;
        }
    return frame;
}

// Draws the text as a square picture of its own, ready for Paste. The side is computed from
// symbol->width, so it is read after encoding, and the pixels are copied out before the symbol is
// freed.
GrayImage Symbol(const std::string& text, int moduleSize)
{
    QrSymbol* symbol = CreateQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    EncodeQrSymbol(symbol, text.data(), int(text.size()));
    GrayImage out;
    out.width = out.height = SymbolImageSide(symbol->width, moduleSize);
    const auto raster = RenderSymbolPixels(*symbol, moduleSize);
    out.pixels.assign(raster.begin(), raster.end());
    FreeQrSymbol(symbol);
    return out;
}

// Records the notification codes posted to it.
class NotifyRecorder : public QObject {
public:
    std::vector<int> codes;
    bool event(QEvent* e) override
    {
        // The type check is what makes the downcast valid; other events go on to QObject.
        if (e->type() == NotifyEvent::eventType()) {
            codes.push_back(static_cast<NotifyEvent*>(e)->code());
            return true;
        }
        return QObject::event(e);
    }
    // Hands over the codes received since the last call and starts again from none, so each check
    // sees only its own notices.
    std::vector<int> Take()
    {
        // No event loop runs in these tests, so posted notices wait until they are delivered here.
        // Delivery happens on the calling thread, which is why codes needs no lock even when
        // DecodeFrame runs on another thread.
        QCoreApplication::sendPostedEvents(this, NotifyEvent::eventType());
        auto out = codes;
        codes.clear();
        return out;
    }
};

// Gives each test a recorder as the notification target. TearDown clears the target while the
// recorder member still exists, so no notice can be posted to a destroyed object.
class DecodeFrameTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv for its whole life, so they are
        // static.
        static int argc = 1;
        static char name[] = "decode_frame_test";
        static char* argv[] = {name, nullptr};
        // The derived parameterised suite runs this set-up again, and a process may hold only one
        // application object.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void SetUp() override { SetNotifyTarget(&recorder); }
    void TearDown() override { SetNotifyTarget(nullptr); }
    NotifyRecorder recorder;
};

// One colour in the byte order of a frame, with the gray value it must give.
struct PixelCase {
    unsigned char blue, green, red, gray;
};

TEST(GrayFrame, FormulaIsTruncatedInDoublePrecision)
{
    // Pure green gives 149.685 and must come out as 149, which tells truncation from rounding.
    // Equal parts of 128 add up to slightly less than 128 in double precision, hence 127.
    for (const PixelCase c :
         {PixelCase{128, 128, 128, 127}, PixelCase{255, 255, 255, 255}, PixelCase{1, 1, 1, 0},
          PixelCase{0, 0, 255, 76}, PixelCase{0, 255, 0, 149}, PixelCase{255, 0, 0, 29}}) {
        for (const int bits : {24, 32}) {
            // Four bytes serve both depths: the last one is row padding at 24 bits and the pixel's
            // fourth byte at 32.
            const unsigned char frame[4] = {c.blue, c.green, c.red, 0x55};
            GrayFrame gray;
            ASSERT_TRUE(PrepareGrayFrame(frame, sizeof frame, 1, 1, bits, gray));
            EXPECT_EQ(gray.pixels[0], c.gray)
                << int(c.blue) << "," << int(c.green) << "," << int(c.red) << " at " << bits;
        }
    }
}

TEST(GrayFrame, EveryColourMatchesTheFormulaWrittenOut)
{
    // One 4096 x 4096 frame holds each of the 2^24 colours once.
    constexpr int kSide = 4096;
    // A row takes 4096 * 3 = 12288 bytes, a multiple of four, so the colours follow one another
    // without padding.
    std::vector<unsigned char> frame(std::size_t(kSide) * kSide * 3);
    for (std::size_t colour = 0; colour < std::size_t(kSide) * kSide; ++colour) {
        // The index itself is the colour: 0x010203 is stored as blue 3, green 2, red 1.
        frame[3 * colour] = static_cast<unsigned char>(colour);
        frame[3 * colour + 1] = static_cast<unsigned char>(colour >> 8);
        frame[3 * colour + 2] = static_cast<unsigned char>(colour >> 16);
    }
    GrayFrame gray;
    ASSERT_TRUE(PrepareGrayFrame(frame.data(), frame.size(), kSide, kSide, 24, gray));
    int mismatches = 0;
    for (int row = 0; row < kSide && mismatches < 5; ++row) {
        // Storage row r comes out as picture row kSide - 1 - r.
        const unsigned char* out = gray.pixels.data() + std::size_t(kSide - 1 - row) * kSide;
        for (int x = 0; x < kSide; ++x) {
            const unsigned char* p = &frame[(std::size_t(row) * kSide + x) * 3];
            // The order of the additions matters: double sums depend on it, and a last-bit
            // difference next to a whole number changes the truncated result.
            const auto expected =
                static_cast<unsigned char>((p[1] * 0.587 + p[2] * 0.299) + p[0] * 0.114);
            // At most five mismatches are reported; the outer loop then stops after the current
            // row.
            if (out[x] != expected && ++mismatches <= 5) {
                ADD_FAILURE() << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << " gave "
                              << int(out[x]) << ", expected " << int(expected);
            }
        }
    }
}

TEST(GrayFrame, StrideRoundsUpAndPaddingRepeatsTheRowEdge)
{
    // The widths cover every remainder modulo four; at 4 there is no padding and only the last
    // pixel is checked.
    for (const int width : {1, 2, 3, 4, 5, 641, 1278}) {
        GrayImage picture = Blank(width, 3, 200);
        // Each row ends in its own value (10, 20, 30) while the rest is 200, so padding taken from
        // another row or another column shows.
        for (int y = 0; y < 3; ++y)
            picture.pixels[std::size_t(y) * width + std::size_t(width - 1)] =
                static_cast<unsigned char>(10 * (y + 1));
        const auto frame = FrameOf(picture, 24);
        GrayFrame gray;
        ASSERT_TRUE(PrepareGrayFrame(frame.data(), frame.size(), width, 3, 24, gray));
        EXPECT_EQ(gray.stride, (width + 3) / 4 * 4) << width;
        for (int y = 0; y < 3; ++y)
            for (int x = width - 1; x < gray.stride; ++x)
                EXPECT_EQ(gray.pixels[std::size_t(y) * gray.stride + x], 10 * (y + 1))
                    << "width " << width << " row " << y << " column " << x;
    }
    GrayFrame gray;
    const auto frame = FrameOf(Blank(641, 2), 24);
    ASSERT_TRUE(PrepareGrayFrame(frame.data(), frame.size(), 641, 2, 24, gray));
    EXPECT_EQ(gray.stride, 644);
}

TEST(GrayFrame, BottomUpRowsComeOutTopFirst)
{
    GrayImage picture = Blank(4, 3, 255);
    picture.pixels[0] = 0; // top-left pixel of the picture
    const auto frame = FrameOf(picture, 24);
    // Rows are 4 * 3 = 12 bytes, so the third stored row starts at byte 24.
    EXPECT_EQ(frame[std::size_t(2) * 12], 0) << "stored in the last row";
    GrayFrame gray;
    ASSERT_TRUE(PrepareGrayFrame(frame.data(), frame.size(), 4, 3, 24, gray));
    EXPECT_EQ(gray.pixels[0], 0);
    EXPECT_EQ(gray.pixels[8], 255);
}

TEST(GrayFrame, FourthBytesOf32BitFramesAreIgnored)
{
    std::mt19937 rng(TestSeed("GrayFrame.FourthBytes", 31));
    GrayImage picture = Blank(37, 11);
    for (auto& p : picture.pixels)
        p = static_cast<unsigned char>(rng());
    const auto frame24 = FrameOf(picture, 24);
    auto frame32 = FrameOf(picture, 32);
    // At 37 pixels a 32-bit row is 148 bytes with no padding, so every index 3, 7, 11 and so on is
    // a fourth byte.
    for (std::size_t i = 3; i < frame32.size(); i += 4)
        frame32[i] = static_cast<unsigned char>(rng());
    GrayFrame gray24, gray32;
    ASSERT_TRUE(PrepareGrayFrame(frame24.data(), frame24.size(), 37, 11, 24, gray24));
    ASSERT_TRUE(PrepareGrayFrame(frame32.data(), frame32.size(), 37, 11, 32, gray32));
    EXPECT_EQ(gray24.pixels, gray32.pixels);
}

TEST(GrayFrame, OtherDepthsAndShortArraysAreRefusedOrConverted)
{
    // Little-endian 16-bit pixels with five bits a colour: 0x7FFF has all fifteen set.
    const std::vector<unsigned char> rgb555 = {0xFF, 0x7F, 0x00, 0x00}; // white, black
    GrayFrame gray;
    ASSERT_TRUE(PrepareGrayFrame(rgb555.data(), rgb555.size(), 2, 1, 16, gray));
    EXPECT_EQ(gray.pixels[0], 255);
    EXPECT_EQ(gray.pixels[1], 0);

    const auto frame = FrameOf(Blank(5, 4), 24); // rows of 16 bytes
    // The missing byte is only padding of the last stored row, yet the frame is refused: the array
    // must hold height times the full padded row.
    EXPECT_FALSE(PrepareGrayFrame(frame.data(), frame.size() - 1, 5, 4, 24, gray));
    EXPECT_FALSE(PrepareGrayFrame(frame.data(), frame.size(), 5, 4, 8, gray));
    EXPECT_FALSE(PrepareGrayFrame(frame.data(), frame.size(), 0, 4, 24, gray));
    EXPECT_FALSE(PrepareGrayFrame(frame.data(), frame.size(), 5, -4, 24, gray));
    EXPECT_FALSE(PrepareGrayFrame(nullptr, 0, 5, 4, 24, gray));
    // The 16-bit frame had filled gray, so this shows that old pixels do not survive the refusals.
    EXPECT_TRUE(gray.pixels.empty());
}

TEST_F(DecodeFrameTest, ThreeCodesLeaveCountThreeAndOneResultsNotice)
{
    GrayImage picture = Blank(640, 240);
    const char* texts[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i)
        Paste(picture, Symbol(texts[i], 6), 10 + 210 * i, 30);
    const auto frame = FrameOf(picture, 24);
    // The return value is 1 for refused frames too, as the cases below expect; what was found is
    // told by the notice and the area.
    EXPECT_EQ(DecodeFrame(frame.data(), frame.size(), 640, 240, 24), 1);
    EXPECT_EQ(recorder.Take(), std::vector<int>{NOTIFY_RESULTS});
    const DecodeResultSnapshot area = ReadDecodeResults();
    ASSERT_EQ(area.count, 3);
    std::vector<std::string> got;
    for (int i = 0; i < 3; ++i)
        got.emplace_back(area.records[i].data);
    // The order of the records is not part of what is tested.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second", "third"}));
    for (int i = 3; i < DECODE_AREA_RECORDS; ++i)
        EXPECT_EQ(area.records[i].symbolType, 0) << "unused records stay cleared";

    // The area outlives the test, and the reader test below accepts only an empty area or its own
    // texts.
    ResetDecodeResultCount();
    EXPECT_EQ(ReadDecodeResults().count, 0);
}

// One frame and the single notice it must cause.
struct FrameCase {
    const char* name;
    int width, height, bits;
    bool withCode;
    bool shortArray;
    int expectedNotice;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class DecodeFrameCases : public DecodeFrameTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(DecodeFrameCases, AnnouncesResultsOrNothing)
{
    const FrameCase& c = GetParam();
    GrayImage picture = Blank(c.width, c.height);
    if (c.withCode)
        Paste(picture, Symbol("frame", 4), c.width - 160, c.height - 160);
    auto frame = FrameOf(picture, c.bits == 16 ? 24 : c.bits);
    if (c.bits == 16)
        frame.assign(((std::size_t(c.width) * 2 + 3) / 4 * 4) * c.height, 0xFF);
    const std::size_t size = c.shortArray ? frame.size() / 2 : frame.size();
    EXPECT_EQ(DecodeFrame(frame.data(), size, c.width, c.height, c.bits), 1);
    EXPECT_EQ(recorder.Take(), std::vector<int>{c.expectedNotice});
    // A frame without a result must leave the count at 0 even when an earlier case left 1.
    EXPECT_EQ(ReadDecodeResults().count, c.expectedNotice == NOTIFY_RESULTS ? 1 : 0);
}

// The widths sit on both sides of the engine's limit of 1280: 1278 is padded to a stride of
// exactly 1280 and is read, 1281 is refused.
INSTANTIATE_TEST_SUITE_P(
    Frames, DecodeFrameCases,
    testing::Values(FrameCase{"camera_640x480", 640, 480, 24, true, false, NOTIFY_RESULTS},
                    FrameCase{"screen_32bit", 641, 300, 32, true, false, NOTIFY_RESULTS},
                    FrameCase{"region_1278_wide", 1278, 400, 32, true, false, NOTIFY_RESULTS},
                    FrameCase{"region_1281_wide", 1281, 400, 32, true, false, NOTIFY_NO_RESULT},
                    FrameCase{"camera_1920x1080", 1920, 1080, 24, true, false, NOTIFY_NO_RESULT},
                    FrameCase{"blank", 320, 240, 24, false, false, NOTIFY_NO_RESULT},
                    FrameCase{"short_array", 640, 480, 24, true, true, NOTIFY_NO_RESULT},
                    FrameCase{"rgb555_blank", 64, 64, 16, false, false, NOTIFY_NO_RESULT}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Decodes on two threads while a third keeps reading the area: every snapshot must be one
// decode's complete result, never a mix.
TEST_F(DecodeFrameTest, ReadersNeverSeeAHalfWrittenArea)
{
    GrayImage one = Blank(200, 200), two = Blank(400, 200);
    Paste(one, Symbol("one", 4), 20, 20);
    Paste(two, Symbol("two-a", 4), 10, 20);
    Paste(two, Symbol("two-b", 4), 210, 20);
    const auto frameOne = FrameOf(one, 24), frameTwo = FrameOf(two, 32, 0x99);

    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done) {
            const DecodeResultSnapshot s = ReadDecodeResults();
            std::vector<std::string> texts;
            for (int i = 0; i < s.count; ++i)
                texts.emplace_back(s.records[i].data);
            std::sort(texts.begin(), texts.end());
            // An empty area is allowed, since the reader may look before the first result is in. A
            // lone "two-a", or "one" beside "two-b", is a mix and counts as bad.
            const bool ok = s.count == 0 || texts == std::vector<std::string>{"one"} ||
                            texts == std::vector<std::string>{"two-a", "two-b"};
            if (!ok)
                ++bad;
        }
    });
    std::thread camera([&] {
        for (int i = 0; i < 8; ++i)
            DecodeFrame(frameOne.data(), frameOne.size(), 200, 200, 24);
    });
    // The second writer is the test's own thread, using another size and depth than the camera
    // thread.
    for (int i = 0; i < 8; ++i)
        DecodeFrame(frameTwo.data(), frameTwo.size(), 400, 200, 32);
    // The reader is stopped only after both writers have finished, so it watches through all the
    // decodes; joining it before done is set would wait forever.
    camera.join();
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    // Delivers and drops the notices still queued from both threads, whose order is not fixed.
    recorder.Take();
}

} // namespace
