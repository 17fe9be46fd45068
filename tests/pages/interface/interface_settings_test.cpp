/*
 * Pins down the 24-byte layout of pa.dat and the results of loading and saving it: 1 for success,
 * 0 for a file of the wrong length, -1 when the file cannot be opened or written. The fixture
 * points the process-wide app folder at a new temporary directory and resets CurrentSettings().
 * Tests then pass values between that object and the file, resetting it in between where a loaded
 * value must be shown to come from disk.
 */
#include "pages/interface/interface_settings.h"

#include "platform/app_dir.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        SetAppDir(dir_.path());
        CurrentSettings() = DefaultSettings();
    }

    QString path() const { return dir_.path() + "/pa.dat"; }

    // Returns void because the ASSERT macros need it; the file is flushed and closed when it goes
    // out of scope.
    void writeFile(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened reads as empty, the same as one of zero length.
    QByteArray readFile() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // GoogleTest builds a new fixture for each test, so every test starts with an empty folder.
    QTemporaryDir dir_;
};

// Each field differs from its default, and 70000 does not fit in 16 bits, so a port cut to two
// bytes would be noticed.
InterfaceSettings Sample()
{
    InterfaceSettings settings{};
    SetAddressText(settings, "192.168.10.200");
    settings.port = 70000;
    settings.repeatInterval = 99;
    return settings;
}

TEST_F(SettingsFileTest, SavedFileIsTheDocumentedLittleEndianLayout)
{
    CurrentSettings() = Sample();
    ASSERT_EQ(SaveSettings(), 1);
    const QByteArray bytes = readFile();
    ASSERT_EQ(bytes.size(), 24);
    // 14 characters and their terminator; the numbers start at offset 16, after the full address
    // field.
    EXPECT_EQ(bytes.left(15), QByteArray("192.168.10.200\0", 15));
    // 70000 is 0x00011170, lowest byte first.
    EXPECT_EQ(bytes.mid(16, 4), QByteArray::fromHex("70110100")); // 70000
    EXPECT_EQ(bytes.mid(20, 4), QByteArray::fromHex("63000000")); // 99
}

TEST_F(SettingsFileTest, SavedSettingsLoadBackFieldForField)
{
    CurrentSettings() = Sample();
    ASSERT_EQ(SaveSettings(), 1);
    CurrentSettings() = DefaultSettings();

    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(AddressText(CurrentSettings()), "192.168.10.200");
    EXPECT_EQ(CurrentSettings().port, 70000);
    EXPECT_EQ(CurrentSettings().repeatInterval, 99);
}

TEST_F(SettingsFileTest, SharedCopysFileGivesTheStartingValuesUntilTheUserHasTheirOwn)
{
    // A portable copy in a folder this user may not write: its pa.dat is read when the user's
    // own folder has none, and never written.
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    // The shared folder serves as the app folder for a moment, so that SaveSettings puts a file
    // there.
    SetAppDir(shared.path());
    CurrentSettings() = Sample();
    ASSERT_EQ(SaveSettings(), 1);
    const QByteArray sharedBytes = SerializeSettings(Sample());
    SetAppDir(dir_.path());
    SetSharedAppDir(shared.path());

    CurrentSettings() = DefaultSettings();
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(AddressText(CurrentSettings()), "192.168.10.200");
    EXPECT_EQ(CurrentSettings().port, 70000);

    // The user's own file, once saved, is the one read; the shared one stays as it was.
    SetAddressText(CurrentSettings(), "10.0.0.1");
    ASSERT_EQ(SaveSettings(), 1);
    CurrentSettings() = DefaultSettings();
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(AddressText(CurrentSettings()), "10.0.0.1");
    QFile sharedFile(shared.path() + "/pa.dat");
    ASSERT_TRUE(sharedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(sharedFile.readAll(), sharedBytes);
    // The shared folder is process-wide; left set, it would give later tests a second place to
    // load from.
    SetSharedAppDir(QString());
}

TEST_F(SettingsFileTest, FailedSaveGivesItsReason)
{
    SetAppDir(dir_.path() + "/gone");
    EXPECT_EQ(SaveSettings(), -1);
    // Read straight after the save, since later library calls may overwrite errno.
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(SettingsFileTest, MissingFileCannotBeOpened)
{
    EXPECT_EQ(LoadSettings(), -1);
    // A failed load leaves the current values as they were.
    EXPECT_EQ(AddressText(CurrentSettings()), "127.0.0.1");
}

class WrongLengthTest : public SettingsFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(WrongLengthTest, IsNotReadAndLeftAsItIs)
{
    const QByteArray bytes(GetParam(), 'x');
    writeFile(bytes);
    EXPECT_EQ(LoadSettings(), 0);
    EXPECT_EQ(AddressText(CurrentSettings()), "127.0.0.1");
    EXPECT_EQ(CurrentSettings().port, 4664);
    EXPECT_EQ(CurrentSettings().repeatInterval, 1);
    EXPECT_EQ(readFile(), bytes);
}

// Empty, one byte short, one byte over, and far too long.
INSTANTIATE_TEST_SUITE_P(Sizes, WrongLengthTest, ::testing::Values(0, 23, 25, 4096));

TEST_F(SettingsFileTest, AddressWithoutTerminatorIsReadAsSixteenCharactersAtMost)
{
    // Sixteen digits leave no room for a terminator. A reader that searched for one would run on
    // into the port bytes 58 12, so the length has to be bounded.
    QByteArray bytes(16, '1');
    bytes += QByteArray::fromHex("5812000001000000"); // 4696, 1
    writeFile(bytes);
    ASSERT_EQ(LoadSettings(), 1);
    EXPECT_EQ(AddressText(CurrentSettings()), QByteArray(16, '1'));
    EXPECT_EQ(CurrentSettings().port, 4696);
}

TEST_F(SettingsFileTest, SavingTwiceLeavesExactlyTheLastValues)
{
    CurrentSettings() = Sample();
    ASSERT_EQ(SaveSettings(), 1);
    SetAddressText(CurrentSettings(), "10.0.0.1");
    CurrentSettings().port = 1;
    ASSERT_EQ(SaveSettings(), 1);

    const QByteArray bytes = readFile();
    // Still 24 bytes: the second save replaced the first instead of adding to it.
    ASSERT_EQ(bytes.size(), 24);
    const InterfaceSettings loaded = DeserializeSettings(bytes);
    EXPECT_EQ(AddressText(loaded), "10.0.0.1");
    EXPECT_EQ(loaded.port, 1);
}

TEST_F(SettingsFileTest, FailedSaveKeepsThePreviousFile)
{
    CurrentSettings() = Sample();
    ASSERT_EQ(SaveSettings(), 1);
    const QByteArray before = readFile();

    // Files may not grow past 10 bytes now: every write of the 24-byte image fails, even as root.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges.
    tiny.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &tiny);
    CurrentSettings().port = 5;
    const int result = SaveSettings();
    // Restored before the checks, whose own output might go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(result, -1);
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(CurrentSettings().port, 5); // the page's values stay in memory
}

TEST_F(SettingsFileTest, SaveIntoMissingFolderFails)
{
    SetAppDir(dir_.path() + "/no/such/folder");
    EXPECT_EQ(SaveSettings(), -1);
}

TEST(SettingsAddress, LongTextIsCutToFifteenBytesAndTerminated)
{
    InterfaceSettings settings{};
    // Filled with non-zero bytes, so the terminator at index 15 can only come from SetAddressText.
    std::memset(settings.address, 'z', sizeof settings.address);
    // 16 characters: the last digit is dropped to make room for the terminator.
    SetAddressText(settings, "123.123.123.1234");
    EXPECT_EQ(AddressText(settings), "123.123.123.123");
    EXPECT_EQ(settings.address[15], '\0');
}

} // namespace
