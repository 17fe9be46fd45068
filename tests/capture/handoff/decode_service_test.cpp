// The decode service: frames and pictures of any size in, one queued report out for each.

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture/handoff/decode_service.h"
#include "tests/common/report_recorder.h"
#include "tests/decode/gray_image.h"

namespace {

// Sends frames and pictures through a DecodeService and checks the reports that come back.
// DecodeFrame() is called from the test's own thread or a second one, while DecodePicture() leaves
// the decoding to another thread; both answer with a queued report. Nothing arrives while a test
// is still making calls: recorder.reports() is the step that lets the queued reports in, so it
// comes after the last call and after other threads have been joined. Service and recorder are new
// for each test.
class DecodeServiceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "decode_service_test";
        static char* argv[] = {name, nullptr};
        // Queued reports need an application object. Both suites of this program run this
        // function, so an existing one is kept.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    DecodeService service;
    // Bound to the service and declared after it, so that it is made second and destroyed first.
    ReportRecorder recorder{service};
};

// Turns a gray picture into the colour image DecodePicture() takes, with red, green and blue all
// set to the gray value.
QImage PictureOf(const GrayImage& gray)
{
    QImage picture(gray.width, gray.height, QImage::Format_RGB32);
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x) {
            // Rows lie end to end without padding: in a picture 300 wide, pixel (2, 1) is at index
            // 302. The casts come before the multiplication, so that it is done in std::size_t.
            const int v = gray.pixels[std::size_t(y) * std::size_t(gray.width) + std::size_t(x)];
            picture.setPixel(x, y, qRgb(v, v, v));
        }
    return picture;
}

// Lets tests compare texts without depending on the order in which symbols were found. Each text
// is copied with its length, so a zero byte would not cut it short.
std::vector<std::string> Sorted(const std::vector<QByteArray>& texts)
{
    std::vector<std::string> sorted;
    for (const QByteArray& text : texts)
        sorted.push_back(text.toStdString());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

TEST_F(DecodeServiceTest, FrameWithThreeCodesGivesOneReportWithThreeSymbols)
{
    GrayImage picture = Blank(640, 240);
    const char* texts[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i)
        Paste(picture, EncodeSymbolImage(texts[i], 6), 10 + 210 * i, 30);
    const auto frame = BottomUpFrame(picture, 24);
    // Never filled, since only its size is compared: the symbols must come from the frame's bytes,
    // not from this image.
    const QImage shown(640, 240, QImage::Format_RGB32);
    // The image and the 28 are only passed along; both must come back in the report's one picture,
    // the number as its workingFileError.
    service.DecodeFrame(frame.data(), frame.size(), 640, 240, 24, DecodeSource::Camera, shown, 28);
    EXPECT_TRUE(recorder.delivered().empty()) << "reports are queued, never delivered at once";

    const auto& reports = recorder.reports();
    ASSERT_EQ(reports.size(), 1u);
    const DecodeReport& report = reports[0];
    EXPECT_EQ(report.source, DecodeSource::Camera);
    ASSERT_EQ(report.pictures.size(), 1u);
    EXPECT_EQ(report.pictures[0].image.size(), shown.size());
    EXPECT_EQ(report.pictures[0].workingFileError, 28);
    EXPECT_EQ(Sorted(recorder.texts()), (std::vector<std::string>{"first", "second", "third"}));
    for (const DecodedSymbol& symbol : report.symbols) {
        // The number of symbols is already settled by the texts above. These codes carry no ECI
        // designator, which is reported as -1, and picture is the index into report.pictures,
        // which has one entry here.
        EXPECT_GE(symbol.version, 1);
        EXPECT_EQ(symbol.eci, -1);
        EXPECT_EQ(symbol.picture, 0);
    }
}

// One frame and the number of symbols its report must hold. Zero still means a report, with an
// empty list.
struct FrameCase {
    const char* name;
    int width, height, bits;
    bool withCode;
    bool shortArray;
    int symbols;
};

class DecodeServiceFrames : public DecodeServiceTest,
                            public testing::WithParamInterface<FrameCase> {};

TEST_P(DecodeServiceFrames, ReportsWhatTheFrameHolds)
{
    const FrameCase& c = GetParam();
    GrayImage picture = Blank(c.width, c.height);
    // Cases without a code skip this: at 64x64 the position would be (-96, -96).
    if (c.withCode)
        Paste(picture, EncodeSymbolImage("frame", 4), c.width - 160, c.height - 160);
    auto frame = BottomUpFrame(picture, c.bits == 16 ? 24 : c.bits);
    // BottomUpFrame() is asked for 24 bits only to have a buffer, which is replaced here by white
    // 16-bit rows padded to 4 bytes, 128 bytes each at a width of 64.
    if (c.bits == 16)
        frame.assign(((std::size_t(c.width) * 2 + 3) / 4 * 4) * std::size_t(c.height), 0xFF);
    // The short case passes half the length with the full width and height, 460800 of 921600
    // bytes, and must give a report without symbols.
    const std::size_t size = c.shortArray ? frame.size() / 2 : frame.size();
    service.DecodeFrame(frame.data(), size, c.width, c.height, c.bits, DecodeSource::Screen, {});
    const auto& reports = recorder.reports();
    ASSERT_EQ(reports.size(), 1u) << "one report for every frame, found something or not";
    EXPECT_EQ(int(reports[0].symbols.size()), c.symbols);
    if (c.symbols == 1) {
        EXPECT_EQ(reports[0].symbols[0].bytes, QByteArray("frame"));
    }
}

// The sizes lie on both sides of 1280 pixels across, with 1278 and 1281 close to it. The blank
// 2560x1600 frame checks that the way for large frames invents no symbol.
INSTANTIATE_TEST_SUITE_P(
    Frames, DecodeServiceFrames,
    testing::Values(FrameCase{"camera_640x480", 640, 480, 24, true, false, 1},
                    FrameCase{"screen_32bit", 641, 300, 32, true, false, 1},
                    FrameCase{"region_1278_wide", 1278, 400, 32, true, false, 1},
                    // Larger than the engine reads at once: scaled, or read in tiles.
                    FrameCase{"region_1281_wide", 1281, 400, 32, true, false, 1},
                    FrameCase{"camera_1920x1080", 1920, 1080, 24, true, false, 1},
                    FrameCase{"screen_3840x2160", 3840, 2160, 32, true, false, 1},
                    FrameCase{"blank_screen_2560x1600", 2560, 1600, 32, false, false, 0},
                    FrameCase{"blank", 320, 240, 24, false, false, 0},
                    FrameCase{"short_array", 640, 480, 24, true, true, 0},
                    FrameCase{"rgb555_blank", 64, 64, 16, false, false, 0}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(DecodeServiceTest, PicturesAreDecodedOffTheCallingThreadInTheOrderAsked)
{
    GrayImage one = Blank(300, 300), two = Blank(2600, 1700);
    Paste(one, EncodeSymbolImage("one", 4), 40, 40);
    // The second picture is far larger than the first and has its small code near the far corner,
    // so it is the slowest of the three; the empty one after it must still be reported last.
    Paste(two, EncodeSymbolImage("two", 3), 2200, 1300);
    service.DecodePicture(DecodeSource::Picture, PictureOf(one));
    service.DecodePicture(DecodeSource::Screen, PictureOf(two), 5);
    // A null picture is not dropped: it gets its own report, with no symbols, so callers can count
    // on one answer for each call.
    service.DecodePicture(DecodeSource::Screen, QImage());

    const auto& reports = recorder.reports();
    ASSERT_EQ(reports.size(), 3u);
    ASSERT_EQ(reports[0].symbols.size(), 1u);
    EXPECT_EQ(reports[0].symbols[0].bytes, QByteArray("one"));
    EXPECT_EQ(reports[0].source, DecodeSource::Picture);
    ASSERT_EQ(reports[1].symbols.size(), 1u);
    EXPECT_EQ(reports[1].symbols[0].bytes, QByteArray("two"));
    EXPECT_EQ(reports[1].pictures[0].image.size(), QSize(2600, 1700));
    EXPECT_EQ(reports[1].pictures[0].workingFileError, 5);
    EXPECT_TRUE(reports[2].symbols.empty());
}

// Frames decoded on two threads at once, as the camera's worker and a screen decode may: every
// report is one frame's complete result, never a mix.
TEST_F(DecodeServiceTest, ReportsOfFramesDecodedOnTwoThreadsStayWhole)
{
    GrayImage one = Blank(200, 200), two = Blank(400, 200);
    Paste(one, EncodeSymbolImage("one", 4), 20, 20);
    Paste(two, EncodeSymbolImage("two-a", 4), 10, 20);
    Paste(two, EncodeSymbolImage("two-b", 4), 210, 20);
    const auto frameOne = BottomUpFrame(one, 24), frameTwo = BottomUpFrame(two, 32, 0x99);

    // The lambda uses the service and the frame by reference, so the thread must be joined before
    // they go out of scope.
    std::thread camera([&] {
        for (int i = 0; i < 8; ++i)
            service.DecodeFrame(frameOne.data(), frameOne.size(), 200, 200, 24,
                                DecodeSource::Camera, {});
    });
    for (int i = 0; i < 8; ++i)
        service.DecodeFrame(frameTwo.data(), frameTwo.size(), 400, 200, 32, DecodeSource::Screen,
                            {});
    camera.join();
    const auto& reports = recorder.reports();
    // Eight frames from each thread; a lost or doubled report changes the total.
    ASSERT_EQ(reports.size(), 16u);
    for (const DecodeReport& report : reports) {
        std::vector<QByteArray> texts;
        for (const DecodedSymbol& symbol : report.symbols)
            texts.push_back(symbol.bytes);
        // The source tells which frame a report belongs to, so complete results under the wrong
        // source fail too, as does an empty report.
        const std::vector<std::string> expected = report.source == DecodeSource::Camera
                                                      ? std::vector<std::string>{"one"}
                                                      : std::vector<std::string>{"two-a", "two-b"};
        EXPECT_EQ(Sorted(texts), expected);
    }
}

} // namespace
