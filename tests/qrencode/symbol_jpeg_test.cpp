/*
 * Tests how an encoded symbol becomes a grayscale JPEG, in memory and on disk. EncodedSymbol
 * supplies the matrix, TempDir gives a test its own directory, and the written picture is read
 * back to compare its size and pixels with the modules. The remaining tests concern failure: a
 * refused or broken write must return 0, keep an existing file as it was and leave no temporary
 * file behind. FileSizeLimit provokes such a broken write by lowering a limit of the whole
 * process.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "qrencode/core/qr_tables.h"
#include "qrencode/qr_symbol.h"
#include "qrencode/symbol_jpeg.h"
#include "test_decoders.h"

namespace fs = std::filesystem;

namespace {

QrSymbolOwner EncodedSymbol(int version, const std::string& text = "HELLO WORLD")
{
    QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    symbol->versionOption = version;
    // EXPECT and not ASSERT, because the fatal macros of GoogleTest cannot be used in a function
    // that returns a value.
    EXPECT_EQ(EncodeQrSymbol(symbol.get(), text.c_str(), 0), 0);
    return symbol;
}

// A fresh empty directory for one test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        // The process id separates test processes running at the same time, and the counter
        // separates directories within one process. A directory left by an earlier process with
        // the same id is cleared first.
        path_ = fs::temp_directory_path() /
                ("qrencode-jpeg-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Lists file names without their folder, so that a test can prove that no temporary file
    // remains. The order is unspecified, which does not matter while at most one name is expected.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(path_))
            out.push_back(entry.path().filename().string());
        return out;
    }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct SideCase {
    int version;
    int moduleSize;
    int quiet;
    int side;
};

TEST(SymbolJpeg, ImageSidesAndCornerPixels)
{
    // The side is (modules + 2 x quiet zone) x module size: version 4 has 33 modules, so (33 + 6)
    // x 5 = 195.
    const SideCase cases[] = {
        {1, 1, 2, 25}, {1, 5, 2, 125}, {4, 5, 3, 195}, {10, 10, 5, 670}, {40, 20, 17, 4220},
    };
    TempDir dir;
    for (const SideCase& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " module size " +
                     std::to_string(c.moduleSize));
        QrSymbolOwner symbol = EncodedSymbol(c.version);
        EXPECT_EQ(QuietZoneModules(symbol->width), c.quiet);
        const std::string path = dir.file("side.jpg");
        ASSERT_EQ(WriteSymbolJpeg(symbol.get(), c.moduleSize, path.c_str()), 1);
        EXPECT_EQ(SymbolImageSide(symbol->width, c.moduleSize), c.side);
        const auto image = ReadGrayJpegFile(path);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, c.side);
        EXPECT_EQ(image->height, c.side);
        const int corner = c.quiet * c.moduleSize;
        // JPEG is lossy, so black and white are checked with a margin and not as exactly 0 and
        // 255.
        EXPECT_GT(image->pixels[0], 230) << "quiet zone white";
        EXPECT_LT(image->pixels[std::size_t(corner) * c.side + corner], 25)
            << "finder corner black";
        EXPECT_GT(image->pixels[std::size_t(corner - 1) * c.side + corner - 1], 230);
    }
}

TEST(SymbolJpeg, QuietZoneByWidth)
{
    // The values follow the width divided by ten and rounded down: 29 still gives 2, and 33 gives
    // 3.
    const int sizes[][2] = {{21, 2}, {25, 2}, {29, 2}, {33, 3}, {37, 3},
                            {41, 4}, {45, 4}, {57, 5}, {97, 9}, {177, 17}};
    for (const auto& s : sizes)
        EXPECT_EQ(QuietZoneModules(s[0]), s[1]) << s[0];
}

TEST(SymbolJpeg, RasterIsModulesDrawnAsSquaresInsideTheQuietZone)
{
    QrSymbolOwner symbol = EncodedSymbol(2);
    const int m = 3;
    const int quiet = QuietZoneModules(symbol->width);
    const auto pixels = RenderSymbolPixels(*symbol, m);
    const int side = SymbolImageSide(symbol->width, m);
    ASSERT_EQ(pixels.size(), std::size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // With three pixels per module and a quiet zone of 2, pixels 0 to 5 map to modules -2
            // and -1, which count as light; pixel 6 is the first of module 0.
            const bool dark = QrModuleDark(*symbol, y / m - quiet, x / m - quiet);
            ASSERT_EQ(pixels[std::size_t(y) * side + x], dark ? 0 : 255) << y << "," << x;
        }
}

TEST(SymbolJpeg, FileAndMemoryOutputsAreTheSameJpeg)
{
    TempDir dir;
    QrSymbolOwner symbol = EncodedSymbol(3);
    std::vector<std::uint8_t> memory;
    ASSERT_EQ(WriteSymbolJpegToMemory(symbol.get(), 4, memory), 1);
    const std::string path = dir.file("same.jpg");
    ASSERT_EQ(WriteSymbolJpeg(symbol.get(), 4, path.c_str()), 1);
    EXPECT_EQ(ReadFile(path), std::string(memory.begin(), memory.end()));
    // Baseline DCT (SOF0) with one component; no progressive or extended frames.
    const std::string bytes(memory.begin(), memory.end());
    // FF C0 marks a baseline frame and FF C2 a progressive one. Compressed data cannot imitate
    // them, since an FF byte there is followed by 00 or a restart marker.
    EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos);
    EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos);
    // The raster compressed on its own gives the same bytes.
    std::vector<std::uint8_t> bare;
    ASSERT_TRUE(CompressGrayJpeg(RenderSymbolPixels(*symbol, 4).data(),
                                 SymbolImageSide(symbol->width, 4), bare));
    EXPECT_EQ(bare, memory);
}

TEST(SymbolJpeg, ExistingFileIsReplacedAndNothingElseIsLeft)
{
    TempDir dir;
    const std::string path = dir.file("qr.jpg");
    // The temporary stream is closed at the end of this statement, so the old contents are on disk
    // before the symbol is written.
    std::ofstream(path) << "old contents";
    QrSymbolOwner symbol = EncodedSymbol(1);
    ASSERT_EQ(WriteSymbolJpeg(symbol.get(), 2, path.c_str()), 1);
    const auto image = ReadGrayJpegFile(path);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 50);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"qr.jpg"});
}

TEST(SymbolJpeg, NoPathWritesTheDefaultFile)
{
    const std::string initial = DefaultSymbolJpegPath();
    char exe[4096] = {};
    // readlink adds no terminating NUL; the zeroed array and the size reduced by one supply it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(initial, (fs::path(exe).parent_path() / "qr.jpg").string());

    TempDir dir;
    const std::string path = dir.file("default.jpg");
    SetDefaultSymbolJpegPath(path.c_str());
    QrSymbolOwner symbol = EncodedSymbol(1);
    // EXPECT lets the test run on after a failure, so the default path, which is shared by the
    // process, is always restored below.
    EXPECT_EQ(WriteSymbolJpeg(symbol.get(), 3, nullptr), 1);
    EXPECT_EQ(WriteSymbolJpeg(symbol.get(), 1, nullptr), 1);
    SetDefaultSymbolJpegPath(initial.c_str());
    const auto image = ReadGrayJpegFile(path);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 25); // replaced by the second call
}

TEST(SymbolJpeg, UncreatableFileReturnsZeroAndLeavesNothing)
{
    TempDir dir;
    QrSymbolOwner symbol = EncodedSymbol(1);
    const std::string missingFolder = dir.file("no/such/folder/qr.jpg");
    EXPECT_EQ(WriteSymbolJpeg(symbol.get(), 2, missingFolder.c_str()), 0);
    // An empty path is an error and does not select the default file, as a null pointer does.
    EXPECT_EQ(WriteSymbolJpeg(symbol.get(), 2, ""), 0);
    // A directory in the way: not replaced, and no temporary file left beside it.
    fs::create_directory(dir.file("taken.jpg"));
    EXPECT_EQ(WriteSymbolJpeg(symbol.get(), 2, dir.file("taken.jpg").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(dir.file("taken.jpg")));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"taken.jpg"});
}

// Files may grow to `bytes` only while this lives: writes beyond fail (EFBIG) as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ would end the process by default, so it is ignored before the limit drops; a
        // write beyond the limit then merely fails. Only the soft limit is lowered, because an
        // ordinary process could not raise the hard one again.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old handler returns, so that no write in between can
        // raise the deadly signal.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(SymbolJpeg, FailedWriteKeepsTheOldFileAndTheProcessRuns)
{
    TempDir dir;
    const std::string path = dir.file("qr.jpg");
    std::ofstream(path) << "old contents";
    QrSymbolOwner symbol = EncodedSymbol(10);
    int result = -1;
    {
        // The inner scope ends the limit before the checks, which read files and may print, and
        // before the second write, which must succeed.
        FileSizeLimit limit(2000); // the picture needs far more
        result = WriteSymbolJpeg(symbol.get(), 10, path.c_str());
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"qr.jpg"});
    // And the writer still works afterwards.
    EXPECT_EQ(WriteSymbolJpeg(symbol.get(), 10, path.c_str()), 1);
}

TEST(SymbolJpeg, FailedWriteOfANewFileLeavesNoFile)
{
    TempDir dir;
    const std::string path = dir.file("fresh.jpg");
    QrSymbolOwner symbol = EncodedSymbol(10);
    int result = -1;
    {
        FileSizeLimit limit(2000);
        result = WriteSymbolJpeg(symbol.get(), 10, path.c_str());
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dir.names().empty());
}

TEST(SymbolJpeg, BadRecordsAndModuleSizesAreRefused)
{
    TempDir dir;
    const std::string path = dir.file("bad.jpg");
    QrSymbolOwner empty = NewQrSymbol(); // never encoded: no matrix
    EXPECT_EQ(WriteSymbolJpeg(empty.get(), 5, path.c_str()), 0);
    EXPECT_EQ(WriteSymbolJpeg(nullptr, 5, path.c_str()), 0);
    QrSymbolOwner symbol = EncodedSymbol(1);
    // Version 1 is 25 modules wide with its quiet zone, so 2621 asks for a side of 65525 pixels
    // and 2147483647 for a product beyond the range of int.
    for (int moduleSize : {0, -1, -2147483647 - 1, 2147483647, 2621})
        EXPECT_EQ(WriteSymbolJpeg(symbol.get(), moduleSize, path.c_str()), 0) << moduleSize;
    // Mismatched or impossible sizes.
    QrSymbolOwner odd = EncodedSymbol(1);
    // The width no longer equals the 21 rows. The next case has equal sides, but 400 exceeds the
    // 177 modules of version 40.
    odd->width = 22;
    EXPECT_EQ(WriteSymbolJpeg(odd.get(), 1, path.c_str()), 0);
    odd->rows = odd->width = 400;
    EXPECT_EQ(WriteSymbolJpeg(odd.get(), 1, path.c_str()), 0);
    // Filled beforehand to show that a refused call empties the buffer and leaves no old bytes
    // that could pass for a picture.
    std::vector<std::uint8_t> jpeg{1, 2, 3};
    EXPECT_EQ(WriteSymbolJpegToMemory(odd.get(), 1, jpeg), 0);
    EXPECT_TRUE(jpeg.empty());
    EXPECT_TRUE(dir.names().empty());
}

} // namespace
