// The hand-off of decoded frames through the locked result area and the posted notifications.

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture/handoff/decode_frame.h"
#include "platform/notify.h"
#include "tests/common/notify_recorder.h"
#include "tests/decode/gray_image.h"

namespace {

// Draws known symbols into gray pictures, passes them as bottom-up frames to DecodeFrame() and
// checks both of its outputs: the notices gathered by the recorder and the snapshot that
// ReadDecodeResults() takes of the shared result area. The recorder is new for each test, but the
// area belongs to the process and keeps what the last decode left. The last test drops the notices
// and checks only the area, with two threads writing and one reading.
class DecodeFrameTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "decode_frame_test";
        static char* argv[] = {name, nullptr};
        // The parameterized suite runs this again, and the check keeps it from making a second
        // application. Qt holds on to argc and argv for the application's whole life, so they are
        // static.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    NotifyRecorder recorder;
};

TEST_F(DecodeFrameTest, ThreeCodesLeaveCountThreeAndOneResultsNotice)
{
    GrayImage picture = Blank(640, 240);
    const char* texts[] = {"first", "second", "third"};
    // The codes start at x = 10, 220 and 430, so each has a column 210 pixels wide and the last
    // column ends exactly at 640.
    for (int i = 0; i < 3; ++i)
        Paste(picture, EncodeSymbolImage(texts[i], 6), 10 + 210 * i, 30);
    const auto frame = BottomUpFrame(picture, 24);
    DecodeFrame(frame.data(), frame.size(), 640, 240, 24, DecodeSource::Camera);
    // The whole list is compared: three symbols must give a single notice, not one each.
    EXPECT_EQ(recorder.codes(), QVector<int>{NOTIFY_RESULTS});
    const DecodeResultSnapshot area = ReadDecodeResults();
    ASSERT_EQ(area.count, 3);
    std::vector<std::string> got;
    for (int i = 0; i < 3; ++i)
        got.emplace_back(area.records[i].data);
    // Sorted because the test does not depend on the order in which the engine finds the symbols.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second", "third"}));
    for (int i = 3; i < DECODE_AREA_RECORDS; ++i)
        EXPECT_EQ(area.records[i].symbolType, 0) << "unused records stay cleared";

    ResetDecodeResultCount();
    EXPECT_EQ(ReadDecodeResults().count, 0);
}

// One frame and the notice it must lead to; the expected count follows from the notice, 1 with
// results and 0 without.
struct FrameCase {
    const char* name;
    int width, height, bits;
    bool withCode;
    bool shortArray;
    int expectedNotice;
};

class DecodeFrameCases : public DecodeFrameTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(DecodeFrameCases, AnnouncesResultsOrNothing)
{
    const FrameCase& c = GetParam();
    GrayImage picture = Blank(c.width, c.height);
    // The code goes 160 pixels in from the right and bottom edges, so a case with a code must be
    // at least that large; at 641x300 it starts at (481, 140).
    if (c.withCode)
        Paste(picture, EncodeSymbolImage("frame", 4), c.width - 160, c.height - 160);
    auto frame = BottomUpFrame(picture, c.bits == 16 ? 24 : c.bits);
    // A 16-bit frame is not converted from the picture but filled with 0xFF, which is white. Rows
    // are rounded up to 4 bytes: 64 pixels give 128 bytes, and 64 rows give 8192.
    if (c.bits == 16)
        frame.assign(((std::size_t(c.width) * 2 + 3) / 4 * 4) * c.height, 0xFF);
    // Half the bytes with the full dimensions: the frame must be refused as a whole, although a
    // code was drawn in it.
    const std::size_t size = c.shortArray ? frame.size() / 2 : frame.size();
    DecodeFrame(frame.data(), size, c.width, c.height, c.bits, DecodeSource::Camera);
    EXPECT_EQ(recorder.codes(), QVector<int>{c.expectedNotice});
    EXPECT_EQ(ReadDecodeResults().count, c.expectedNotice == NOTIFY_RESULTS ? 1 : 0);
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Frames, DecodeFrameCases,
    testing::Values(FrameCase{"camera_640x480", 640, 480, 24, true, false, NOTIFY_RESULTS},
                    FrameCase{"screen_32bit", 641, 300, 32, true, false, NOTIFY_RESULTS},
                    FrameCase{"region_1278_wide", 1278, 400, 32, true, false, NOTIFY_RESULTS},
                    // Larger than the engine reads at once: scaled, or read in tiles.
                    FrameCase{"region_1281_wide", 1281, 400, 32, true, false, NOTIFY_RESULTS},
                    FrameCase{"camera_1920x1080", 1920, 1080, 24, true, false, NOTIFY_RESULTS},
                    FrameCase{"screen_3840x2160", 3840, 2160, 32, true, false, NOTIFY_RESULTS},
                    FrameCase{"blank_screen_2560x1600", 2560, 1600, 32, false, false,
                              NOTIFY_NO_RESULT},
                    FrameCase{"blank", 320, 240, 24, false, false, NOTIFY_NO_RESULT},
                    FrameCase{"short_array", 640, 480, 24, true, true, NOTIFY_NO_RESULT},
                    FrameCase{"rgb555_blank", 64, 64, 16, false, false, NOTIFY_NO_RESULT}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Decodes on two threads while a third keeps reading the area: every snapshot must be one
// decode's complete result, never a mix.
TEST_F(DecodeFrameTest, ReadersNeverSeeAHalfWrittenArea)
{
    // The two frames differ in text and in number of codes, so a count from one decode with
    // records from the other shows up.
    GrayImage one = Blank(200, 200), two = Blank(400, 200);
    Paste(one, EncodeSymbolImage("one", 4), 20, 20);
    Paste(two, EncodeSymbolImage("two-a", 4), 10, 20);
    Paste(two, EncodeSymbolImage("two-b", 4), 210, 20);
    const auto frameOne = BottomUpFrame(one, 24), frameTwo = BottomUpFrame(two, 32, 0x99);

    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done) {
            const DecodeResultSnapshot s = ReadDecodeResults();
            std::vector<std::string> texts;
            for (int i = 0; i < s.count; ++i)
                texts.emplace_back(s.records[i].data);
            std::sort(texts.begin(), texts.end());
            // An empty area is a whole state too. Anything else, such as "one" beside "two-b" or
            // "two-a" alone, is counted as bad.
            const bool ok = s.count == 0 || texts == std::vector<std::string>{"one"} ||
                            texts == std::vector<std::string>{"two-a", "two-b"};
            if (!ok)
                ++bad;
        }
    });
    std::thread camera([&] {
        for (int i = 0; i < 8; ++i)
            DecodeFrame(frameOne.data(), frameOne.size(), 200, 200, 24, DecodeSource::Camera);
    });
    for (int i = 0; i < 8; ++i)
        DecodeFrame(frameTwo.data(), frameTwo.size(), 400, 200, 32, DecodeSource::Screen);
    camera.join();
    // Set only after both writers have finished, so that the reader covers all 16 decodes; bad is
    // then read after the reader has been joined.
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
