#include "platform/atomic_file.h"
#include "tests/common/file_contents.h"
#include "tests/common/second_user.h"
#include "tests/common/small_tmpfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Every fsync the writer makes, as it was made: what the descriptor names, whether it is a folder
// and, for a folder, what the file being written held at that moment. The real fsync then runs,
// so the writer sees the kernel's own answer; a power cut cannot be staged here, but the order
// of flushes that survives one can be seen.
struct SyncSeen {
    std::string name;
    bool folder = false;
    std::string watchedContents;
};
std::vector<SyncSeen> syncsSeen;
std::string syncWatched; // the file whose contents each folder flush notes

extern "C" int fsync(int fd)
{
    static const auto realFsync = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    char name[4096] = {};
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
    struct stat info {};
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    syncsSeen.push_back({length > 0 ? std::string(name, std::size_t(length)) : std::string(),
                         folder, folder ? Contents(syncWatched) : std::string()});
    return realFsync(fd);
}

namespace {

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int Write(const std::string& path, const std::string& bytes, FileRole role)
{
    return WriteFileAtomically(path, {{bytes.data(), bytes.size()}}, role);
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/qrtool-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST(AtomicFileOnFullDisk, FailsAndLeavesTheOldFileWhole)
{
    SmallTmpfs disk("64k");
    if (!disk.ok())
        GTEST_SKIP() << disk.reason();
    const std::string path = disk.file("picture.jpg");
    const std::string old(8192, 'o');
    ASSERT_EQ(Write(path, old, FileRole::WorkingFile), 0);

    // More than the whole disk, then a part that fits only partly beside the old file.
    for (const std::size_t size : {std::size_t(100000), std::size_t(60000)}) {
        const std::string bigger(size, 'n');
        EXPECT_EQ(Write(path, bigger, FileRole::WorkingFile), ENOSPC) << size;
        EXPECT_EQ(Write(path, bigger, FileRole::UserFile), ENOSPC) << size;
        EXPECT_EQ(Contents(path), old) << size;
        EXPECT_EQ(Names(disk.path()), std::vector<std::string>{"picture.jpg"}) << size;
    }
    // Room again for a file that fits.
    EXPECT_EQ(Write(path, "small", FileRole::WorkingFile), 0);
    EXPECT_EQ(Contents(path), "small");
}

TEST_F(AtomicFileTest, ReplacesWholeAndKeepsThePermissions)
{
    const std::string path = file("pa.dat");
    ASSERT_EQ(Write(path, std::string(100, 'a'), FileRole::WorkingFile), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    for (const FileRole role : {FileRole::WorkingFile, FileRole::UserFile}) {
        ASSERT_EQ(WriteFileAtomically(path, {{"sh", 2}, {"ort", 3}}, role), 0);
        EXPECT_EQ(Contents(path), "short");
        EXPECT_EQ(ModeOf(path) & 07777, 0600u);
    }
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"pa.dat"});
}

TEST_F(AtomicFileTest, FlushesTheFolderOnceTheNewNameIsInIt)
{
    const std::string path = file("qr.jpg");
    Put(path, "old");
    for (const FileRole role : {FileRole::WorkingFile, FileRole::UserFile}) {
        SCOPED_TRACE(int(role));
        syncWatched = path;
        syncsSeen.clear();
        ASSERT_EQ(Write(path, "new", role), 0);
        // The bytes under the temporary name first, then the folder holding the renamed file.
        ASSERT_EQ(syncsSeen.size(), 2u);
        EXPECT_FALSE(syncsSeen[0].folder);
        EXPECT_EQ(syncsSeen[0].name.rfind(dir_ + "/.qrtool-", 0), 0u) << syncsSeen[0].name;
        EXPECT_TRUE(syncsSeen[1].folder);
        EXPECT_EQ(syncsSeen[1].name, dir_);
        EXPECT_EQ(syncsSeen[1].watchedContents, "new");
        Put(path, "old");
    }
}

// Who writes, and whose file is replaced.
enum class Who { Root, Other };

TEST_F(AtomicFileTest, ReplacedFileKeepsItsOwnerAndGroupWhereTheWriterMayGiveThem)
{
    const SecondUser other;
    if (!other.ok())
        GTEST_SKIP() << other.reason();
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const struct {
        const char* name;
        Who writer;
        Who owner;
        mode_t mode;
        Who ownerAfter;
    } cases[] = {
        // The superuser saving over a user's file leaves it that user's, set-ID bits and all.
        {"root over the other user's file", Who::Root, Who::Other, 0664, Who::Other},
        {"root over a set-user-ID file", Who::Root, Who::Other, 04755, Who::Other},
        {"root over a set-group-ID file", Who::Root, Who::Other, 02775, Who::Other},
        // A user may not give a file away: the new file is the writer's, and the write succeeds.
        {"other user over root's writable file", Who::Other, Who::Root, 0666, Who::Other},
    };
    for (const auto& c : cases) {
        for (const FileRole role : {FileRole::WorkingFile, FileRole::UserFile}) {
            SCOPED_TRACE(std::string(c.name) + (role == FileRole::UserFile ? ", user file" : ""));
            const std::string path = file("shared.jpg");
            Put(path, "old");
            if (c.owner == Who::Other) {
                ASSERT_EQ(::chown(path.c_str(), other.uid(), other.gid()), 0);
            }
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);

            const auto write = [&] { return Write(path, "new", role) == 0; };
            EXPECT_TRUE(c.writer == Who::Root ? write() : other.asUser(write));

            struct stat after {};
            ASSERT_EQ(::lstat(path.c_str(), &after), 0);
            EXPECT_EQ(Contents(path), "new");
            EXPECT_EQ(after.st_uid, c.ownerAfter == Who::Other ? other.uid() : 0u);
            EXPECT_EQ(after.st_gid, c.ownerAfter == Who::Other ? other.gid() : 0u);
            EXPECT_EQ(after.st_mode & 07777, c.mode);
            EXPECT_EQ(Names(dir_), std::vector<std::string>{"shared.jpg"});
            ::unlink(path.c_str());
        }
    }
}

TEST_F(AtomicFileTest, HardLinksKeepTheOldBytes)
{
    const std::string path = file("pa.dat");
    const std::string otherName = file("backup.dat");
    Put(path, "old");
    ASSERT_EQ(::link(path.c_str(), otherName.c_str()), 0);
    ASSERT_EQ(Write(path, "new", FileRole::WorkingFile), 0);
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(Contents(otherName), "old");
}

TEST_F(AtomicFileTest, NewFileTakesTheUmask)
{
    const mode_t old = ::umask(027);
    const int error = Write(file("new.jpg"), "x", FileRole::UserFile);
    ::umask(old);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(ModeOf(file("new.jpg")) & 07777, 0640u);
}

TEST_F(AtomicFileTest, MissingFolderFails)
{
    EXPECT_EQ(Write(file("missing/file.bin"), "x", FileRole::WorkingFile), ENOENT);
    EXPECT_EQ(Write("", "x", FileRole::UserFile), ENOENT);
}

// What may stand where a working file belongs; each is left as it was.
enum class Squatter { LinkToFile, DanglingLink, Fifo, Folder, Device };

TEST_F(AtomicFileTest, WorkingFileNeverFollowsOrOpensWhatStandsInItsPlace)
{
    const std::string elsewhere = file("elsewhere.txt");
    const struct {
        Squatter what;
        int error;
    } cases[] = {{Squatter::LinkToFile, ELOOP},
                 {Squatter::DanglingLink, ELOOP},
                 {Squatter::Fifo, EEXIST},
                 {Squatter::Folder, EEXIST},
                 {Squatter::Device, EEXIST}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.what));
        Put(elsewhere, "precious");
        const std::string path = file("ph.bmp");
        switch (c.what) {
        case Squatter::LinkToFile:
            ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
            break;
        case Squatter::DanglingLink:
            ASSERT_EQ(::symlink(file("created-elsewhere").c_str(), path.c_str()), 0);
            break;
        case Squatter::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Squatter::Folder:
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
            break;
        case Squatter::Device:
            if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                continue; // only root may make a device node
            break;
        }
        const mode_t before = ModeOf(path);
        EXPECT_EQ(Write(path, "frame", FileRole::WorkingFile), c.error);
        std::string read;
        EXPECT_EQ(ReadWorkingFile(path, 100, read), c.error); // returns at once, also for a FIFO
        EXPECT_TRUE(read.empty());
        EXPECT_EQ(ModeOf(path), before);
        EXPECT_EQ(Contents(elsewhere), "precious");
        EXPECT_EQ(::access(file("created-elsewhere").c_str(), F_OK), -1);
        std::system(("rm -rf '" + path + "'").c_str());
        EXPECT_EQ(Names(dir_), std::vector<std::string>{"elsewhere.txt"});
    }
}

TEST_F(AtomicFileTest, UserFileIsWrittenThroughItsLinks)
{
    ASSERT_EQ(::mkdir(file("real").c_str(), 0700), 0);
    const std::string target = file("real/photo.jpg");
    Put(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // A relative link to a relative link.
    ASSERT_EQ(::symlink("real/photo.jpg", file("inner").c_str()), 0);
    ASSERT_EQ(::symlink("inner", file("chosen.jpg").c_str()), 0);

    ASSERT_EQ(Write(file("chosen.jpg"), "new", FileRole::UserFile), 0);
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(ModeOf(target) & 07777, 0640u);
    EXPECT_TRUE(S_ISLNK(ModeOf(file("chosen.jpg"))));
    EXPECT_EQ(Names(file("real")), std::vector<std::string>{"photo.jpg"});

    // A dangling link creates nothing where it points; a FIFO at the end is refused.
    ASSERT_EQ(::symlink("real/later.jpg", file("later.jpg").c_str()), 0);
    EXPECT_EQ(Write(file("later.jpg"), "made", FileRole::UserFile), ENOLINK);
    EXPECT_EQ(::access(file("real/later.jpg").c_str(), F_OK), -1);
    ASSERT_EQ(::mkfifo(file("real/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real/pipe", file("pipe.jpg").c_str()), 0);
    EXPECT_EQ(Write(file("pipe.jpg"), "x", FileRole::UserFile), EEXIST);
    // A loop of links ends.
    ASSERT_EQ(::symlink("loop-b", file("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", file("loop-b").c_str()), 0);
    EXPECT_EQ(Write(file("loop-a"), "x", FileRole::UserFile), ELOOP);
}

// Who owns a link planted in a sticky, world-writable folder like /tmp.
enum class LinkOwner { Us, OtherUser };

TEST_F(AtomicFileTest, UserFileFollowsLinksInAStickyFolderOnlyUnderTheProtectedSymlinksRule)
{
    const SecondUser other;
    if (!other.ok())
        GTEST_SKIP() << other.reason();
    // A shared folder like /tmp (owned by us here, so "the folder's owner" is us as well) and a
    // file of ours elsewhere that a planted link may point at.
    const std::string shared = file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const std::string victim = file("victim.txt");
    const struct {
        const char* name;
        LinkOwner owner;
        bool dangling;
        int error;
    } cases[] = {
        {"other user's link to our file", LinkOwner::OtherUser, false, EACCES},
        {"other user's dangling link", LinkOwner::OtherUser, true, EACCES},
        {"our own link to our file", LinkOwner::Us, false, 0},
        {"our own dangling link", LinkOwner::Us, true, ENOLINK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(victim, "secret");
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        const std::string pointsAt = c.dangling ? file("made-by-link") : victim;
        const std::string link = shared + "/qr_pic.jpg";
        if (c.owner == LinkOwner::OtherUser)
            ASSERT_TRUE(
                other.asUser([&] { return ::symlink(pointsAt.c_str(), link.c_str()) == 0; }));
        else
            ASSERT_EQ(::symlink(pointsAt.c_str(), link.c_str()), 0);

        std::string real;
        EXPECT_EQ(ResolveUserFile(link, real), c.error);
        if (c.error == 0) {
            EXPECT_EQ(real, victim);
        }
        EXPECT_EQ(Write(link, "jpeg", FileRole::UserFile), c.error);
        EXPECT_EQ(Contents(victim), c.error == 0 ? "jpeg" : "secret");
        EXPECT_EQ(ModeOf(victim) & 07777, 0600u);
        EXPECT_EQ(::access(file("made-by-link").c_str(), F_OK), -1);
        EXPECT_TRUE(S_ISLNK(ModeOf(link)));
        ::unlink(link.c_str());
        EXPECT_EQ(Names(shared), std::vector<std::string>{});
    }

    // Outside a sticky folder the other user's link is followed, as the kernel would.
    const std::string open = file("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    Put(victim, "secret");
    ASSERT_TRUE(other.asUser(
        [&] { return ::symlink(victim.c_str(), (open + "/qr_pic.jpg").c_str()) == 0; }));
    EXPECT_EQ(Write(open + "/qr_pic.jpg", "jpeg", FileRole::UserFile), 0);
    EXPECT_EQ(Contents(victim), "jpeg");
}

TEST_F(AtomicFileTest, UserFileFollowsAFolderLinkOnThePathOnlyUnderTheSameRule)
{
    const SecondUser other;
    if (!other.ok())
        GTEST_SKIP() << other.reason();
    // Our own folder with a file in it, and a shared sticky folder where a link named "sub"
    // points at our folder.
    const std::string shared = file("shared");
    const std::string ours = file("ours");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(ours.c_str(), 0700), 0);
    const std::string victim = ours + "/x.jpg";
    const std::string through = shared + "/sub/x.jpg";
    const std::string link = shared + "/sub";
    for (const LinkOwner owner : {LinkOwner::OtherUser, LinkOwner::Us}) {
        SCOPED_TRACE(owner == LinkOwner::Us ? "our own link" : "other user's link");
        Put(victim, "secret");
        if (owner == LinkOwner::OtherUser)
            ASSERT_TRUE(other.asUser([&] { return ::symlink(ours.c_str(), link.c_str()) == 0; }));
        else
            ASSERT_EQ(::symlink("../ours", link.c_str()), 0);
        const int expected = owner == LinkOwner::Us ? 0 : EACCES;
        std::string real;
        EXPECT_EQ(ResolveUserFile(through, real), expected);
        if (expected == 0) {
            EXPECT_EQ(real, victim); // the replace question names our file
        }
        EXPECT_EQ(Write(through, "jpeg", FileRole::UserFile), expected);
        EXPECT_EQ(Write(shared + "/sub/new.jpg", "jpeg", FileRole::UserFile), expected);
        EXPECT_EQ(Contents(victim), expected == 0 ? "jpeg" : "secret");
        EXPECT_EQ(::access((ours + "/new.jpg").c_str(), F_OK), expected == 0 ? 0 : -1);
        ::unlink(link.c_str());
        ::unlink((ours + "/new.jpg").c_str());
    }
}

TEST_F(AtomicFileTest, ResolvedUserFileNamesTheFileWithoutLinksOrDots)
{
    ASSERT_EQ(::mkdir(file("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(file("a/b").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("a/b", file("to-b").c_str()), 0);
    ASSERT_EQ(::symlink(file("a").c_str(), file("to-a").c_str()), 0);
    ASSERT_EQ(::symlink("../../gone", file("a/b/dangling").c_str()), 0);
    Put(file("a/plain"), "x");
    const struct {
        std::string path;
        int error;
        std::string real;
    } cases[] = {
        {file("to-b/x.jpg"), 0, file("a/b/x.jpg")},
        {file("to-b/../x.jpg"), 0, file("a/x.jpg")}, // ".." after a link is the link's folder's
        {file("to-a//b/./x.jpg"), 0, file("a/b/x.jpg")},
        {file("to-b/dangling"), ENOLINK, ""},
        {file("to-b/dangling/x.jpg"), ENOENT, ""},
        {file("missing/x.jpg"), ENOENT, ""},
        {file("a/plain/x.jpg"), ENOTDIR, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string real;
        EXPECT_EQ(ResolveUserFile(c.path, real), c.error);
        if (c.error == 0) {
            EXPECT_EQ(real, c.real);
        }
    }
    // A relative path is taken from the working folder.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    std::string real;
    EXPECT_EQ(ResolveUserFile("to-b/y.jpg", real), 0);
    EXPECT_EQ(real, file("a/b/y.jpg"));
    ASSERT_EQ(::chdir(cwd), 0);
    std::free(cwd);
}

TEST_F(AtomicFileTest, UserFileRefusesAFileTheUserMayNotWrite)
{
    // No write bit at all: refused even for the superuser, as its owner meant it to be kept.
    const std::string readOnly = file("read-only.jpg");
    Put(readOnly, "kept");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    EXPECT_EQ(Write(readOnly, "new", FileRole::UserFile), EPERM);
    EXPECT_EQ(Contents(readOnly), "kept");
    EXPECT_EQ(ModeOf(readOnly) & 07777, 0444u);
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"read-only.jpg"});
    // A working file of the program's own is still replaced.
    EXPECT_EQ(Write(readOnly, "new", FileRole::WorkingFile), 0);

    // Another user's file that user may read but not write, in a folder that user can write.
    const SecondUser other;
    if (!other.ok())
        GTEST_SKIP() << other.reason();
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const std::string ours = file("ours.jpg");
    Put(ours, "kept");
    ASSERT_EQ(::chmod(ours.c_str(), 0644), 0);
    EXPECT_TRUE(other.asUser([&] { return Write(ours, "new", FileRole::UserFile) == EPERM; }));
    EXPECT_EQ(Contents(ours), "kept");
    // What that user may write is written.
    const std::string theirs = file("theirs.jpg");
    EXPECT_TRUE(other.asUser([&] { return Write(theirs, "new", FileRole::UserFile) == 0; }));
    EXPECT_EQ(Contents(theirs), "new");
}

TEST_F(AtomicFileTest, NamesUpToTheFolderLimitCanBeWritten)
{
    // 255 bytes is the longest name a Linux folder holds; the temporary name must not grow it.
    const std::string longest = file(std::string(251, 'n') + ".jpg");
    for (const FileRole role : {FileRole::WorkingFile, FileRole::UserFile}) {
        ASSERT_EQ(Write(longest, "picture", role), 0);
        EXPECT_EQ(Contents(longest), "picture");
    }
    EXPECT_EQ(Names(dir_), std::vector<std::string>{std::string(251, 'n') + ".jpg"});
    // A Chinese name of 84 characters (252 bytes) as well.
    std::string chinese;
    for (int i = 0; i < 84; ++i)
        chinese += "码";
    ASSERT_EQ(Write(file(chinese), "picture", FileRole::UserFile), 0);
    EXPECT_EQ(Contents(file(chinese)), "picture");
}

TEST_F(AtomicFileTest, ReadsAPlainFileUpToOneByteOverTheLimit)
{
    Put(file("pa.dat"), std::string(30, 'p'));
    std::string bytes;
    ASSERT_EQ(ReadWorkingFile(file("pa.dat"), 24, bytes), 0);
    EXPECT_EQ(bytes, std::string(25, 'p'));
    ASSERT_EQ(ReadWorkingFile(file("pa.dat"), 100, bytes), 0);
    EXPECT_EQ(bytes, std::string(30, 'p'));
    EXPECT_EQ(ReadWorkingFile(file("none"), 100, bytes), ENOENT);
}

} // namespace
