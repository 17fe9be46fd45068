#include "platform/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The errno for something other than a plain file standing where one is expected.
int NotPlainFileError(mode_t mode)
{
    return S_ISLNK(mode) ? ELOOP : EEXIST;
}

// Whether the kernel's protected-symlinks rule lets this user follow the link described by
// link, found in the folder described by folder: outside a sticky, world-writable folder any
// link is followed; inside one only a link of the user's own or of the folder's owner.
bool MayFollow(const struct stat& link, const struct stat& folder)
{
    const bool sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !sticky || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Whether this user may write the plain file described by info: it needs a write bit that
// applies to it, and any write bit at all (the superuser passes every permission check, but a
// file nobody may write is still one its owner meant to keep).
bool MayWrite(const std::string& path, const struct stat& info)
{
    if ((info.st_mode & 0222) == 0)
        return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A new, empty file in target's folder under a short name of its own, created exclusively with
// 0666 less the umask; fd -1 and errno set when none can be made.
int CreateTemporaryBeside(const std::string& target, std::string& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> serial{0};
    const std::string folder = FolderOf(target);
    std::uint64_t seed = std::uint64_t(std::time(nullptr)) * 0x9E3779B97F4A7C15ull ^
                         (std::uint64_t(::getpid()) << 32);
    for (int attempt = 0; attempt < 64; ++attempt) {
        // splitmix64: the names only need to differ, not to be secret; O_EXCL does the rest.
        std::uint64_t z = (seed += 0x9E3779B97F4A7C15ull + serial.fetch_add(1));
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        char suffix[7];
        for (char& letter : suffix) {
            letter = kLetters[z % (sizeof kLetters - 1)];
            z /= sizeof kLetters - 1;
        }
        suffix[6] = '\0';
        name = (folder == "/" ? std::string() : folder) + "/.qrtool-" + suffix;
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the temporary file the owner and group of the file it replaces, as far as this user
// may: the superuser keeps both, an owner may still hand its file to one of its own groups.
// Where neither is permitted (or the ids cannot be mapped here) the new file stays this user's,
// as any editor's save would leave it; the write itself goes on.
void KeepOwnership(int fd, const struct stat& existing)
{
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
        ::fchown(fd, uid_t(-1), existing.st_gid) != 0) {
        // Neither is permitted: the new file stays this user's.
    }
}

// Flushes the folder that holds name, so that the rename itself survives a power cut. A file
// system that cannot flush a folder (EINVAL) has nothing to lose by it.
int FlushFolderOf(const std::string& name)
{
    const int folder = ::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno;
    int error = ::fsync(folder) == 0 || errno == EINVAL ? 0 : errno;
    if (::close(folder) != 0 && error == 0)
        error = errno;
    return error;
}

// 0 when every byte went out; a write that stops short is a failure, not a success.
int WriteAll(int fd, const ByteRange& part)
{
    const auto* bytes = static_cast<const char*>(part.data);
    std::size_t done = 0;
    while (done < part.size) {
        const ssize_t n = ::write(fd, bytes + done, part.size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        done += std::size_t(n);
    }
    return 0;
}

// The names of a path, in order, without empty ones ("a//b/" is "a", "b").
std::deque<std::string> Components(const std::string& path)
{
    std::deque<std::string> names;
    std::size_t begin = 0;
    while (begin < path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        if (end > begin)
            names.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return names;
}

} // namespace

int ResolveUserFile(const std::string& path, std::string& real)
{
    if (path.empty())
        return ENOENT;
    // Walked one name at a time from a folder known to hold no link, so that a link anywhere in
    // the path, not only at its end, is followed only under the rule.
    std::string resolved;
    if (path.front() == '/') {
        resolved = "/";
    } else {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return errno;
        resolved = cwd;
        std::free(cwd);
    }
    std::deque<std::string> rest = Components(path);
    // Whether the last name left comes from a link that was itself the last name: a target
    // missing there is a dangling link, which creates nothing where it points.
    bool lastThroughLink = false;
    int hops = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            resolved = FolderOf(resolved);
            continue;
        }
        const std::string candidate = (resolved == "/" ? "" : resolved) + "/" + name;
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0) {
            if (errno != ENOENT || !rest.empty())
                return errno;
            if (lastThroughLink)
                return ENOLINK;
            real = candidate;
            return 0;
        }
        if (S_ISLNK(info.st_mode)) {
            if (++hops > kMaxLinkHops)
                return ELOOP;
            struct stat folder {};
            if (::stat(resolved.c_str(), &folder) != 0)
                return errno;
            if (!MayFollow(info, folder))
                return EACCES;
            std::string link(std::size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
            const ssize_t length = ::readlink(candidate.c_str(), link.data(), link.size());
            if (length < 0)
                return errno;
            if (std::size_t(length) >= link.size())
                return ENAMETOOLONG; // the link changed while being read
            link.resize(std::size_t(length));
            if (link.empty())
                return ENOENT;
            lastThroughLink = rest.empty();
            std::deque<std::string> target = Components(link);
            rest.insert(rest.begin(), target.begin(), target.end());
            if (link.front() == '/')
                resolved = "/";
            continue;
        }
        if (!rest.empty() && !S_ISDIR(info.st_mode))
            return ENOTDIR;
        resolved = candidate;
    }
    real = resolved;
    return 0;
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

int AtomicFileWriter::Open(const std::string& path, FileRole role)
{
    Abandon();
    error_ = 0;
    if (path.empty())
        return error_ = ENOENT;
    target_ = path;
    if (role == FileRole::UserFile) {
        if (const int error = ResolveUserFile(path, target_))
            return error_ = error;
    }
    struct stat existing {};
    const bool replacing = ::lstat(target_.c_str(), &existing) == 0;
    if (!replacing && errno != ENOENT)
        return error_ = errno;
    if (replacing && !S_ISREG(existing.st_mode))
        return error_ = NotPlainFileError(existing.st_mode);
    if (replacing && role == FileRole::UserFile && !MayWrite(target_, existing))
        return error_ = EPERM;

    fd_ = CreateTemporaryBeside(target_, temporary_);
    if (fd_ < 0)
        return error_ = errno ? errno : EEXIST;
    // Owner first: a change of owner clears the set-user-ID and set-group-ID bits, which the
    // permission bits then put back.
    if (replacing) {
        KeepOwnership(fd_, existing);
        if (::fchmod(fd_, existing.st_mode & 07777) != 0)
            error_ = errno;
    }
    if (error_ != 0)
        Abandon();
    return error_;
}

int AtomicFileWriter::Append(const void* data, std::size_t size)
{
    if (error_ == 0 && fd_ < 0)
        error_ = EBADF;
    if (error_ == 0)
        error_ = WriteAll(fd_, {data, size});
    if (error_ != 0)
        Abandon();
    return error_;
}

int AtomicFileWriter::Commit()
{
    if (error_ == 0 && fd_ < 0)
        error_ = EBADF;
    if (error_ != 0) {
        Abandon();
        return error_;
    }
    if (::fsync(fd_) != 0)
        error_ = errno;
    if (::close(fd_) != 0 && error_ == 0)
        error_ = errno;
    fd_ = -1;
    // rename replaces whatever the name holds by then without following it.
    if (error_ == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0)
        error_ = errno;
    if (error_ != 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return error_;
    }
    temporary_.clear();
    return error_ = FlushFolderOf(target_);
}

void AtomicFileWriter::Abandon()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

int WriteFileAtomically(const std::string& path, std::initializer_list<ByteRange> parts,
                        FileRole role)
{
    AtomicFileWriter writer;
    if (const int error = writer.Open(path, role))
        return error;
    for (const ByteRange& part : parts) {
        if (const int error = writer.Append(part.data, part.size))
            return error;
    }
    return writer.Commit();
}

int ReadWorkingFile(const std::string& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0)
        return errno;
    if (!S_ISREG(before.st_mode))
        return NotPlainFileError(before.st_mode); // a device is not even opened
    // Something swapped in since is caught below; O_NONBLOCK keeps a FIFO from waiting for a
    // writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = NotPlainFileError(info.st_mode);
    char buffer[4096];
    while (error == 0 && bytes.size() <= maxBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    if (bytes.size() > maxBytes + 1)
        bytes.resize(maxBytes + 1);
    if (error != 0)
        bytes.clear();
    return error;
}
