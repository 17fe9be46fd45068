// Pictures of any size through the engine: as they are when they fit, scaled down when larger,
// in full-resolution tiles when scaling loses the code; and the loading of picture files.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "capture/picture/picture_decode.h"
#include "tests/common/picture_samples.h"

namespace {

std::string Text(const DecodeResult& record)
{
    return std::string(record.data, std::size_t(record.dataLength));
}

struct SizeCase {
    const char* name;
    int width, height;
    bool photo;
    int moduleSize; // 0: no code
    PicturePass pass;
};

const SizeCase kSizeCases[] = {
    {"fits", 800, 600, false, 4, PicturePass::Whole},
    {"fits at the limit", 1280, 1024, true, 4, PicturePass::Whole},
    {"large code in a 12 MP photo", 4000, 3000, true, 24, PicturePass::Scaled},
    {"small code in a 12 MP photo", 4000, 3000, true, 3, PicturePass::Tiles},
    {"small code in a tall picture", 900, 3000, false, 3, PicturePass::Tiles},
    {"nothing in a large picture", 2600, 2000, true, 0, PicturePass::Tiles},
};

class PictureSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(PictureSizeTest, FindsTheCodeInTheExpectedPass)
{
    const SizeCase& c = GetParam();
    QImage picture =
        c.photo ? PhotoLikePicture(c.width, c.height, 7) : WhitePicture(c.width, c.height);
    if (c.moduleSize > 0) {
        const QImage code = CodePicture({"picture code", c.moduleSize});
        // Well inside, away from the middle: never on the scaled picture's centre line.
        PlaceCode(picture, code, c.width / 3, c.height / 2 - code.height() / 3);
    }
    const PictureDecode outcome = DecodeGrayPicture(GrayPicture(picture), 8);
    EXPECT_EQ(int(outcome.pass), int(c.pass)) << c.name;
    if (c.moduleSize > 0) {
        ASSERT_EQ(outcome.records.size(), 1u) << c.name;
        EXPECT_EQ(Text(outcome.records[0]), "picture code") << c.name;
    } else {
        EXPECT_TRUE(outcome.records.empty());
        // 2600 x 2000 in tiles of 1280 x 1024 overlapping by 400 or more: 3 across, 3 down.
        EXPECT_EQ(outcome.tilesRead, 9);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureSizeTest, testing::ValuesIn(kSizeCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(PictureTiles, CodeInTheOverlapOfFourTilesIsReportedOnce)
{
    // 4000 x 3000: tiles start at x 0, 680, ... and y 0, 494, ...; (800, 600) to (1100, 900)
    // lies in the first two tiles both across and down.
    QImage picture = WhitePicture(4000, 3000);
    PlaceCode(picture, CodePicture({"overlap", 3}), 800, 600);
    const PictureDecode outcome = DecodeGrayPicture(GrayPicture(picture), 8);
    EXPECT_EQ(int(outcome.pass), int(PicturePass::Tiles));
    ASSERT_EQ(outcome.records.size(), 1u);
    EXPECT_EQ(Text(outcome.records[0]), "overlap");
}

TEST(PictureTiles, CodesInDifferentTilesAreAllFound)
{
    QImage picture = PhotoLikePicture(4000, 3000, 11);
    PlaceCode(picture, CodePicture({"top left", 3}), 100, 100);
    PlaceCode(picture, CodePicture({"bottom right", 3}), 3700, 2700);
    const PictureDecode outcome = DecodeGrayPicture(GrayPicture(picture), 8);
    ASSERT_EQ(outcome.records.size(), 2u);
    std::vector<std::string> texts{Text(outcome.records[0]), Text(outcome.records[1])};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"bottom right", "top left"}));
}

// Equal codes at different places are different symbols, whether the picture is read whole,
// scaled or in tiles; one of them in the overlap of tiles is still seen once.
struct EqualCodesCase {
    const char* name;
    int width, height, moduleSize;
    std::vector<QPoint> places;
    PicturePass pass;
};

class EqualCodesTest : public testing::TestWithParam<EqualCodesCase> {};

TEST_P(EqualCodesTest, EachGivesARecord)
{
    const EqualCodesCase& c = GetParam();
    QImage picture = WhitePicture(c.width, c.height);
    const QImage code = CodePicture({"same text", c.moduleSize});
    for (const QPoint& at : c.places)
        PlaceCode(picture, code, at.x(), at.y());
    const PictureDecode outcome = DecodeGrayPicture(GrayPicture(picture), 8);
    EXPECT_EQ(int(outcome.pass), int(c.pass));
    ASSERT_EQ(outcome.records.size(), c.places.size());
    for (const DecodeResult& record : outcome.records)
        EXPECT_EQ(Text(record), "same text");
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, EqualCodesTest,
    testing::ValuesIn(std::vector<EqualCodesCase>{
        {"two_side_by_side", 800, 600, 4, {{50, 50}, {450, 50}}, PicturePass::Whole},
        {"three_in_a_row", 1280, 1024, 3, {{20, 400}, {420, 400}, {820, 400}}, PicturePass::Whole},
        {"two_scaled", 2560, 2048, 12, {{100, 100}, {1400, 1100}}, PicturePass::Scaled},
        // 4000 x 3000: (800, 600) lies in the overlap of the first two tiles across and down.
        {"in_tiles_one_in_an_overlap",
         4000,
         3000,
         3,
         {{100, 100}, {800, 600}, {3700, 2700}},
         PicturePass::Tiles},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Each record keeps its own ECI designator through every pass, also when a symbol seen in two
// tiles is dropped: codes with and without one, in a picture that fits, a scaled one and tiles.
struct EciPlacesCase {
    const char* name;
    int width, height, moduleSize;
    PicturePass pass;
};

class EciThroughPasses : public testing::TestWithParam<EciPlacesCase> {};

TEST_P(EciThroughPasses, StaysWithItsRecord)
{
    const EciPlacesCase& c = GetParam();
    QImage picture = WhitePicture(c.width, c.height);
    // The second code lies in the overlap of the first two tiles across and down at 4000 x 3000.
    const struct {
        const char* text;
        bool eci;
        QPoint at;
    } codes[] = {{"plain one", false, {100, 100}},
                 {"utf-8 one", true, {c.width / 5, c.height / 5}},
                 {"utf-8 two", true, {c.width * 5 / 8, c.height * 5 / 8}},
                 {"plain two", false, {c.width / 5, c.height * 5 / 8}}};
    for (const auto& code : codes)
        PlaceCode(picture, CodePicture({code.text, c.moduleSize, 0, 0, false, code.eci}),
                  code.at.x(), code.at.y());
    const PictureDecode outcome = DecodeGrayPicture(GrayPicture(picture), 8);
    EXPECT_EQ(int(outcome.pass), int(c.pass));
    ASSERT_EQ(outcome.records.size(), std::size(codes));
    ASSERT_EQ(outcome.ecis.size(), outcome.records.size());
    for (std::size_t i = 0; i < outcome.records.size(); ++i) {
        const std::string text = Text(outcome.records[i]);
        EXPECT_EQ(outcome.ecis[i], text.starts_with("utf-8") ? 26 : -1) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, EciThroughPasses,
                         testing::ValuesIn(std::vector<EciPlacesCase>{
                             {"whole", 1280, 1024, 3, PicturePass::Whole},
                             {"scaled", 2560, 2048, 10, PicturePass::Scaled},
                             {"tiles", 4000, 3000, 3, PicturePass::Tiles},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureTiles, ReadingStopsWhenCancelled)
{
    QImage picture = WhitePicture(4000, 3000);
    PlaceCode(picture, CodePicture({"never read", 3}), 3700, 2700);
    const std::atomic<bool> cancelled{true};
    const PictureDecode outcome = DecodeGrayPicture(GrayPicture(picture), 8, &cancelled);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.tilesRead, 0);
    EXPECT_TRUE(outcome.records.empty());
}

TEST(GrayPicture, TransparencyIsLaidOverWhite)
{
    struct {
        QRgb argb;
        int gray;
    } const cases[] = {
        {qRgba(255, 255, 255, 255), 255}, {qRgba(0, 0, 0, 0), 255},
        {qRgba(128, 128, 128, 255), 127}, {qRgba(255, 0, 0, 255), 76},
        {qRgba(0, 0, 0, 255), 0},         {qRgba(0, 0, 0, 128), 127},
    };
    for (const auto& c : cases) {
        QImage picture(1, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, c.argb);
        EXPECT_EQ(int(*GrayPicture(picture).constBits()), c.gray) << std::hex << c.argb;
    }
}

TEST(GrayPicture, CodeOnATransparentBackgroundIsRead)
{
    // Black modules, everything else fully transparent (as many web pictures are).
    const QImage code = CodePicture({"transparent", 4});
    QImage picture(code.size(), QImage::Format_ARGB32);
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x)
            picture.setPixel(x, y, qGray(code.pixel(x, y)) < 128 ? qRgba(0, 0, 0, 255) : 0);
    const PictureDecode outcome = DecodeGrayPicture(GrayPicture(picture), 8);
    ASSERT_EQ(outcome.records.size(), 1u);
    EXPECT_EQ(Text(outcome.records[0]), "transparent");
}

TEST(LoadPicture, TellsWhyAPictureCannotBeHad)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("these are notes, not a picture\n");
    file.close();
    const QString picture = dir.filePath("code.png");
    ASSERT_TRUE(CodePicture({"loaded", 4}).save(picture));

    EXPECT_EQ(int(LoadPicture(text).error), int(PictureError::NotAPicture));
    EXPECT_EQ(int(LoadPicture(dir.filePath("missing.png")).error), int(PictureError::CannotOpen));
    EXPECT_EQ(int(LoadPicture(dir.path()).error), int(PictureError::Folder));
    const LoadedPicture loaded = LoadPicture(picture);
    EXPECT_EQ(int(loaded.error), int(PictureError::None));
    EXPECT_FALSE(loaded.image.isNull());

    // A picture needing more memory than the loader allows is refused before it is decoded.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1); // MB; 1000 x 1000 needs 4 MB in RGB32
    const QString big = dir.filePath("big.png");
    ASSERT_TRUE(WhitePicture(1000, 1000).save(big));
    EXPECT_EQ(int(LoadPicture(big).error), int(PictureError::TooLarge));
    QImageReader::setAllocationLimit(limit);

    EXPECT_TRUE(PictureErrorText(PictureError::NotAPicture, text).contains(text));
}

} // namespace
