// Pictures decoded on several threads at once (as `qrtool decode` does with many files) give
// what each gives alone: the engine and the picture decode keep nothing between calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "capture/picture/picture_decode.h"
#include "tests/common/picture_samples.h"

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
    // Pictures that take each path: whole, scaled and tiled (a code of 3-pixel modules in a
    // 12 MP picture, which scaling to the engine's size leaves below one pixel per module).
    struct Kind {
        int width, height, moduleSize;
    };
    const Kind kinds[] = {{640, 480, 6}, {2000, 1500, 6}, {4000, 3000, 3}};
    std::vector<QImage> grays;
    for (int i = 0; i < 6; ++i) {
        const Kind& kind = kinds[i % 3];
        QImage picture = WhitePicture(kind.width, kind.height);
        PlaceCode(
            picture,
            CodePicture({QByteArray("thread picture ") + QByteArray::number(i), kind.moduleSize}),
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
