// Pictures decoded on several threads at once (as `qrtool decode` does with many files) give
// what each gives alone: the engine and the picture decode keep nothing between calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "capture/picture/picture_decode.h"
#include "tests/decode/picture_samples.h"

namespace {

std::vector<std::string> Texts(const PictureDecode& outcome)
{
    std::vector<std::string> texts;
    for (const DecodeResult& record : outcome.records)
        texts.emplace_back(record.data, std::size_t(record.dataLength));
    return texts;
}

TEST(PictureThreads, ConcurrentDecodesMatchSingleOnes)
{
    // Pictures that take each path: whole, scaled and tiled.
    std::vector<QImage> grays;
    for (int i = 0; i < 6; ++i) {
        const bool large = i % 3 != 0;
        QImage picture = WhitePicture(large ? 2000 : 640, large ? 1500 : 480);
        PlaceCode(picture,
                  CodePicture(
                      {QByteArray("thread picture ") + QByteArray::number(i), i % 3 == 2 ? 2 : 6}),
                  40 + 10 * i, 50);
        grays.push_back(GrayPicture(picture));
    }
    std::vector<std::vector<std::string>> alone;
    const PicturePass passes[] = {PicturePass::Whole, PicturePass::Scaled, PicturePass::Tiles};
    for (std::size_t i = 0; i < grays.size(); ++i) {
        const PictureDecode outcome = DecodeGrayPicture(grays[i], 8);
        EXPECT_EQ(int(outcome.pass), int(passes[i % 3])) << i;
        alone.push_back(Texts(outcome));
    }

    std::vector<std::vector<std::string>> together(grays.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < grays.size(); ++i)
        threads.emplace_back([&, i] { together[i] = Texts(DecodeGrayPicture(grays[i], 8)); });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < grays.size(); ++i) {
        ASSERT_EQ(alone[i].size(), 1u) << i;
        EXPECT_EQ(together[i], alone[i]) << i;
    }
}

} // namespace
