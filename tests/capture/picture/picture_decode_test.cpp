// Pictures of any size through the engine: as they are when they fit, scaled down when larger,
// in full-resolution tiles when scaling loses the code; and the loading of picture files.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <cmath>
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

// Each record's outline lies on its code in the coordinates of the picture decoded, whichever
// reading found it: three codes read whole, in the scaled picture and in full-resolution tiles
// (one of them in the overlap of four tiles).
struct OutlineCase {
    const char* name;
    int width, height, moduleSize;
    std::vector<QPoint> places;
    PicturePass pass;
};

class PictureOutlines : public testing::TestWithParam<OutlineCase> {};

// Whether the outline's corners (top left, top right, bottom right, bottom left) lie within a
// module of those of the symbol drawn at `at` by CodePicture (a quiet zone of 4 modules).
void ExpectOutlineOnCode(const std::array<QPointF, 4>& outline, const QImage& code, QPoint at,
                         int moduleSize, const std::string& name)
{
    const double low = 4 * moduleSize, high = code.width() - 4 * moduleSize;
    const QPointF expected[4] = {{low, low}, {high, low}, {high, high}, {low, high}};
    for (std::size_t k = 0; k < 4; ++k) {
        const QPointF apart = outline[k] - (expected[k] + at);
        EXPECT_LE(std::hypot(apart.x(), apart.y()), std::max(moduleSize, 3))
            << name << ", corner " << k << " at " << outline[k].x() << ", " << outline[k].y();
    }
}

TEST_P(PictureOutlines, LieOnTheirCodes)
{
    const OutlineCase& c = GetParam();
    QImage picture = PhotoLikePicture(c.width, c.height, 5);
    std::vector<QImage> codes;
    for (std::size_t i = 0; i < c.places.size(); ++i) {
        codes.push_back(CodePicture({"code " + QByteArray::number(qsizetype(i)), c.moduleSize}));
        PlaceCode(picture, codes.back(), c.places[i].x(), c.places[i].y());
    }
    const PictureDecode outcome = DecodeGrayPicture(GrayPicture(picture), 8);
    EXPECT_EQ(int(outcome.pass), int(c.pass)) << c.name;
    ASSERT_EQ(outcome.records.size(), c.places.size()) << c.name;
    ASSERT_EQ(outcome.outlines.size(), outcome.records.size());
    ASSERT_EQ(outcome.centres.size(), outcome.records.size());
    for (std::size_t r = 0; r < outcome.records.size(); ++r) {
        const std::string text = Text(outcome.records[r]);
        const std::size_t i = std::size_t(std::stoi(text.substr(5)));
        ASSERT_LT(i, codes.size()) << text;
        ExpectOutlineOnCode(outcome.outlines[r], codes[i], c.places[i], c.moduleSize,
                            c.name + (": " + text));
        const QPointF middle =
            QPointF(c.places[i]) + QPointF(codes[i].width(), codes[i].height()) / 2;
        const QPointF apart = outcome.centres[r] - middle;
        EXPECT_LE(std::hypot(apart.x(), apart.y()), std::max(c.moduleSize, 3)) << c.name << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PictureOutlines,
    testing::ValuesIn(std::vector<OutlineCase>{
        {"whole", 1280, 1024, 3, {{128, 100}, {640, 100}, {256, 600}}, PicturePass::Whole},
        {"scaled", 4000, 3000, 24, {{300, 200}, {2000, 300}, {900, 1900}}, PicturePass::Scaled},
        // 4000 x 3000: (800, 600) lies in the overlap of the first two tiles across and down.
        {"tiles", 4000, 3000, 3, {{2000, 300}, {800, 600}, {3500, 2600}}, PicturePass::Tiles},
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

// A phone's 48 MP photo, with a code too small to survive scaling: read straight to gray at full
// size, shown as a copy halved to at most 4096 pixels a side, its code found in the tiles.
TEST(LargePicture, FortyEightMegapixelJpegIsDecodedAtFullResolution)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.jpg");
    const QImage code = CodePicture({"in a 48 MP photo", 4});
    const QPoint at(5100, 3700);
    ASSERT_TRUE(WritePhotoJpeg(photo, 8000, 6000, 20261218, {{code, at}}));

    const LoadedPicture loaded = LoadPicture(photo);
    ASSERT_EQ(int(loaded.error), int(PictureError::None));
    EXPECT_EQ(loaded.format, "jpeg");
    EXPECT_EQ(loaded.gray.size(), QSize(8000, 6000));
    EXPECT_EQ(loaded.gray.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(loaded.image.size(), QSize(4000, 3000));
    const PictureDecode outcome = DecodeGrayPicture(DecodableGray(loaded), 8);
    EXPECT_EQ(int(outcome.pass), int(PicturePass::Tiles));
    ASSERT_EQ(outcome.records.size(), 1u);
    EXPECT_EQ(Text(outcome.records[0]), "in a 48 MP photo");
    ExpectOutlineOnCode(outcome.outlines[0], code, at, 4, "48 MP");

    // Loaded for decoding alone, it is not shown: no colour copy is made.
    const LoadedPicture decodeOnly = LoadPicture(photo, PictureUse::DecodeOnly);
    EXPECT_TRUE(decodeOnly.image.isNull());
    EXPECT_EQ(decodeOnly.gray.size(), QSize(8000, 6000));
}

// Other formats are read in colour; a large one is decoded from its gray at full size and shown
// reduced. One larger than can be read in the memory allowed is refused with a message that
// says so.
TEST(LargePicture, OtherFormatsAreReadInColourUpToTheMemoryAllowed)
{
    QTemporaryDir dir;
    QImage picture = WhitePicture(5000, 3000);
    const QImage code = CodePicture({"large png", 3});
    PlaceCode(picture, code, 4200, 2500);
    const QString png = dir.filePath("large.png");
    ASSERT_TRUE(picture.save(png));
    picture = QImage();
    const LoadedPicture loaded = LoadPicture(png);
    ASSERT_EQ(int(loaded.error), int(PictureError::None));
    EXPECT_EQ(loaded.image.size(), QSize(2500, 1500));
    EXPECT_EQ(loaded.gray.size(), QSize(5000, 3000));
    const PictureDecode outcome = DecodeGrayPicture(DecodableGray(loaded), 8);
    ASSERT_EQ(outcome.records.size(), 1u);
    EXPECT_EQ(Text(outcome.records[0]), "large png");
    ExpectOutlineOnCode(outcome.outlines[0], code, {4200, 2500}, 3, "large png");

    // 143 MP: in colour more than the 512 MB allowed (one bit a pixel in the file).
    QImage huge(13000, 11000, QImage::Format_Mono);
    huge.fill(1);
    const QString hugePng = dir.filePath("huge.png");
    ASSERT_TRUE(huge.save(hugePng));
    huge = QImage();
    EXPECT_EQ(int(LoadPicture(hugePng).error), int(PictureError::TooLarge));
    const QString message = PictureErrorText(PictureError::TooLarge, hugePng);
    EXPECT_TRUE(message.contains(hugePng));
    EXPECT_TRUE(message.contains("134 megapixels")) << message.toStdString();
}

} // namespace
