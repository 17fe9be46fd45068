// qrtool.ini through its one access point: what QSettings wrote reads the same, other keys are
// kept, and whatever another user or a full disk puts in its way is neither followed, opened,
// waited on nor cut.

#include "platform/app_dir.h"
#include "platform/options_file.h"
#include "tests/common/file_contents.h"
#include "tests/common/second_user.h"
#include "tests/common/small_tmpfs.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a fresh folder and points the options code at it before the body runs, so no
// test sees another's qrtool.ini. path() names the file that the tests prepare or inspect behind
// the back of LoadOption and SaveOption.
class OptionsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/qrtool-options-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir_ = folder;
        SetAppDir(QString::fromStdString(dir_));
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path() const { return dir_ + "/qrtool.ini"; }

    std::string dir_;
};

TEST_F(OptionsFileTest, ReadsWhatQSettingsWroteAndKeepsTheOtherKeys)
{
    {
        // The inner scope matters: QSettings writes its pending values to disk at the latest in
        // its destructor, before the first LoadOption below.
        QSettings written(QString::fromStdString(path()), QSettings::IniFormat);
        written.setValue("interface/enabled", true);
        written.setValue("history/record", false);
        written.setValue("loose", "a value");
    }
    // The defaults are the opposite of the stored booleans, so falling back to a default cannot
    // pass for a successful read.
    EXPECT_TRUE(LoadOption("interface/enabled", false).toBool());
    EXPECT_FALSE(LoadOption("history/record", true).toBool());
    EXPECT_EQ(LoadOption("loose", QString()).toString(), "a value");
    EXPECT_EQ(LoadOption("history/missing", 7).toInt(), 7);

    ASSERT_EQ(SaveOption("interface/enabled", false), 0);
    ASSERT_EQ(SaveOption("output/encoding", "auto"), 0);
    EXPECT_FALSE(LoadOption("interface/enabled", true).toBool());
    EXPECT_FALSE(LoadOption("history/record", true).toBool());
    EXPECT_EQ(LoadOption("loose", QString()).toString(), "a value");
    // And QSettings reads ours.
    QSettings read(QString::fromStdString(path()), QSettings::IniFormat);
    // Built after both saves, so it parses the file as SaveOption left it.
    EXPECT_FALSE(read.value("interface/enabled", true).toBool());
    EXPECT_EQ(read.value("output/encoding").toString(), "auto");
    EXPECT_EQ(read.value("loose").toString(), "a value");
}

TEST_F(OptionsFileTest, ValuesReadBackAsStored)
{
    // Each value strains the INI syntax in its own way: a comma can split a list, a semicolon can
    // start a comment, outer spaces can be trimmed, and a leading @ marks typed values in
    // QSettings.
    const QString values[] = {"",         "true",       " leading",       "trailing ",  "a, b",
                              "x=y; z",   "\"quoted\"", "back\\slash",    "two\nlines", "tab\there",
                              "@Variant", "中文",       QString(QChar(1))};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        // The key is the same in each round, so every save replaces the previous value. The
        // fallback tells a stored empty string from a missing key.
        ASSERT_EQ(SaveOption("group/value", value), 0);
        EXPECT_EQ(LoadOption("group/value", "fallback").toString(), value);
    }
}

TEST_F(OptionsFileTest, AFifoInItsPlaceIsNeitherOpenedNorWaitedOn)
{
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    int error = 0;
    // Both return at once: opening the FIFO would wait for a writer for ever.
    EXPECT_FALSE(LoadOption("interface/enabled", false, &error).toBool());
    // A failed read still returns the default; the reason comes through the third argument.
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(SaveOption("interface/enabled", true), EEXIST);
    // Still a FIFO, so the save did not rename a regular file over it.
    EXPECT_TRUE(S_ISFIFO(ModeOf(path())));
}

TEST_F(OptionsFileTest, AnotherUsersLinkInASharedFolderIsNeitherWrittenNorRead)
{
    const SecondUser other;
    if (!other.ok())
        GTEST_SKIP() << other.reason();
    // A portable copy in a sticky, world-writable folder: another user may plant names in it.
    ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
    const std::string victim = dir_ + "/victim-own.conf";
    const std::string missing = dir_ + "/made-by-link";
    // One link leads to an existing file, which following it would overwrite, the other to a
    // missing name, which following it would create.
    for (const std::string& target : {victim, missing}) {
        SCOPED_TRACE(target);
        Put(victim, "my own settings");
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        // Made under the other user's identity, so the link belongs to them and not to the user
        // running the test.
        ASSERT_TRUE(other.asUser([&] { return ::symlink(target.c_str(), path().c_str()) == 0; }));

        int error = 0;
        EXPECT_FALSE(LoadOption("interface/enabled", false, &error).toBool());
        EXPECT_EQ(error, ELOOP);
        EXPECT_EQ(SaveOption("interface/enabled", true), ELOOP);
        EXPECT_EQ(SaveOption("history/record", false), ELOOP);
        EXPECT_EQ(Contents(victim), "my own settings");
        EXPECT_EQ(::access(missing.c_str(), F_OK), -1);
        // The refused saves leave the link itself in place. It is removed after the checks, or
        // symlink would fail with EEXIST in the second round.
        EXPECT_TRUE(S_ISLNK(ModeOf(path())));
        ::unlink(path().c_str());
    }
}

TEST(OptionsFileOnFullDisk, FailsAndKeepsTheOldFileWhole)
{
    SmallTmpfs disk("16k");
    if (!disk.ok())
        GTEST_SKIP() << disk.reason();
    SetAppDir(QString::fromStdString(disk.path()));
    ASSERT_EQ(SaveOption("interface/enabled", true), 0);
    const std::string before = Contents(disk.file("qrtool.ini"));
    // 64 KiB offered to a 16 KiB file system uses up whatever the first save left free.
    Put(disk.file("filler"), std::string(64 * 1024, 'f')); // as much as fits
    // The old contents survive only if the new ones are not written over them before the space is
    // known to suffice.
    EXPECT_EQ(SaveOption("interface/enabled", false), ENOSPC);
    EXPECT_EQ(Contents(disk.file("qrtool.ini")), before);
    EXPECT_TRUE(LoadOption("interface/enabled", false).toBool());
}

} // namespace
