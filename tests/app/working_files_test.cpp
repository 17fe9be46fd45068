// The four working files in the program's folder, each through the routine that really writes
// it: a full disk fails and keeps the old file, and a link or FIFO in the file's place is never
// followed, opened or waited on.

#include "capture/camera/frame_file.h"
#include "capture/screen/save_region.h"
#include "pages/interface/interface_settings.h"
#include "platform/app_dir.h"
#include "qrencode/qr_symbol.h"
#include "tests/common/file_contents.h"
#include "tests/common/small_tmpfs.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills the rest of the disk, so that no further byte fits.
void FillDisk(const std::string& folder)
{
    std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    // Each 4096-byte block is flushed at once, so a full disk shows up in this loop and not later
    // from stdio's buffer. On a 64k disk the loop ends after at most 16 blocks, when either the
    // write or the flush falls short.
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
}

// Writes the working file `name` in folder through its real writer; true on success.
using Writer = std::function<bool(const std::string& folder)>;

// Works through two globals, the program folder and the current settings, and leaves both changed
// for the code that runs next. Port 1234 is the value SettingsKeepTheirPermissions looks for after
// loading.
bool WriteSettings(const std::string& folder)
{
    SetAppDir(QString::fromStdString(folder));
    CurrentSettings() = DefaultSettings();
    CurrentSettings().port = 1234;
    return SaveSettings() == 1;
}

bool WriteQrJpeg(const std::string& folder)
{
    const QrSymbolOwner symbolOwner = NewQrSymbol();
    QrSymbol* symbol = symbolOwner.get();
    symbol->symbology = QrSymbologyQrCode;
    const std::string text(60, 'Q');
    // A failed encoding skips the JPEG writer through the short circuit, so false can come from
    // either step. The full-disk test rules out the first by requiring a success before it fills
    // the disk.
    bool ok = EncodeQrSymbol(symbol, text.data(), int(text.size())) == QrStatusOk;
    ok = ok && WriteSymbolJpeg(symbol, 3, (folder + "/qr.jpg").c_str()) == 1;
    return ok;
}

bool WriteCameraFrame(const std::string& folder)
{
    // 100 pixels of 3 bytes make rows of 300 bytes, already a multiple of four, so the 30000 bytes
    // need no row padding.
    const std::vector<std::uint8_t> pixels(100 * 100 * 3, 0x80);
    return WriteFrameFile(QString::fromStdString(folder + "/ph.bmp"), pixels.data(), pixels.size(),
                          100, 100);
}

bool WriteScreenRegion(const std::string& folder)
{
    QImage region(100, 100, QImage::Format_RGB32);
    region.fill(Qt::darkGreen);
    // The info may come back empty; the && below tests it before it is dereferenced.
    const auto info = MakeBitmapInfo(region);
    return info && WriteBitmapFile(QString::fromStdString(folder + "/cs.bmp"), *info,
                                   BitmapPixels(region, *info));
}

struct WorkingFile {
    // Must be the exact file name its writer creates in the folder, because the tests plant old
    // files, links and FIFOs at folder/name and would otherwise miss the writer's path.
    const char* name;
    Writer write;
};

// Three tests loop over this table, so a row added here is checked against a full disk, a link and
// a FIFO.
const WorkingFile kWorkingFiles[] = {
    {"pa.dat", WriteSettings},
    {"qr.jpg", WriteQrJpeg},
    {"ph.bmp", WriteCameraFrame},
    {"cs.bmp", WriteScreenRegion},
};

class WorkingFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char folder[] = "/tmp/qrtool-working-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string dir_;
};

TEST(WorkingFilesOnFullDisk, FailAndKeepTheOldFile)
{
    for (const WorkingFile& file : kWorkingFiles) {
        SCOPED_TRACE(file.name);
        // A new disk for each file, so that neither the filler nor the previous file takes up its
        // room.
        SmallTmpfs disk("64k");
        // Skipping returns from the whole test, so the remaining files are not tried either.
        if (!disk.ok())
            GTEST_SKIP() << disk.reason();
        ASSERT_TRUE(file.write(disk.path())); // the writer works where there is room
        const std::string path = disk.file(file.name);
        // Known text in place of the real output lets the checks below tell an untouched file from
        // a rewritten one.
        Put(path, "the previous file");
        FillDisk(disk.path());
        // The writer has to report the failure and also leave the old bytes alone. One that
        // truncated the file before writing would lose them even if it returned false.
        EXPECT_FALSE(file.write(disk.path()));
        EXPECT_EQ(Contents(path), "the previous file");
        ::unlink(disk.file("filler").c_str());
        // With the filler gone the same call must succeed, so the failed attempt may leave nothing
        // behind that blocks the next one.
        EXPECT_TRUE(file.write(disk.path()));
        EXPECT_NE(Contents(path), "the previous file");
    }
}

TEST_F(WorkingFilesTest, ALinkInTheirPlaceIsNotFollowed)
{
    const std::string elsewhere = dir_ + "/elsewhere";
    for (const WorkingFile& file : kWorkingFiles) {
        SCOPED_TRACE(file.name);
        Put(elsewhere, "someone else's file");
        const std::string path = dir_ + "/" + file.name;
        ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
        // Three things must hold: the writer refuses, the link is still a link and not replaced by
        // a regular file, and its target keeps its text.
        EXPECT_FALSE(file.write(dir_));
        EXPECT_TRUE(S_ISLNK(ModeOf(path)));
        EXPECT_EQ(Contents(elsewhere), "someone else's file");
        ::unlink(path.c_str());
    }
}

TEST_F(WorkingFilesTest, AFifoInTheirPlaceIsNotOpened)
{
    for (const WorkingFile& file : kWorkingFiles) {
        SCOPED_TRACE(file.name);
        const std::string path = dir_ + "/" + file.name;
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        EXPECT_FALSE(file.write(dir_)); // returns: opening the FIFO would wait forever
        EXPECT_TRUE(S_ISFIFO(ModeOf(path)));
        ::unlink(path.c_str());
    }
}

TEST_F(WorkingFilesTest, SettingsAreNotReadThroughALinkOrAFifo)
{
    SetAppDir(QString::fromStdString(dir_));
    const std::string path = dir_ + "/pa.dat";
    // The link's target exists and holds data, so the -1 below cannot be put down to a missing
    // file.
    Put(dir_ + "/elsewhere", std::string(24, '\1'));
    ASSERT_EQ(::symlink((dir_ + "/elsewhere").c_str(), path.c_str()), 0);
    EXPECT_EQ(LoadSettings(), -1);
    ::unlink(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(LoadSettings(), -1); // at once: start-up must not hang on it
}

TEST_F(WorkingFilesTest, SettingsKeepTheirPermissions)
{
    ASSERT_TRUE(WriteSettings(dir_));
    const std::string path = dir_ + "/pa.dat";
    // The first save created the file; narrowing its mode here shows whether the second save
    // carries the mode over or falls back to the default for new files.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(WriteSettings(dir_));
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(ModeOf(path) & 07777, 0600u);
    EXPECT_EQ(LoadSettings(), 1);
    EXPECT_EQ(CurrentSettings().port, 1234);
}

} // namespace
