#pragma once

// A real, tiny filesystem for tests of full-disk behaviour: a tmpfs of a few kilobytes mounted
// on a fresh folder, unmounted and removed again at the end. Mounting needs root (or
// CAP_SYS_ADMIN); where it is refused, ok() is false and reason() says why, so the test can
// skip.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

class SmallTmpfs {
public:
    explicit SmallTmpfs(const std::string& size = "64k")
    {
        char folder[] = "/tmp/qrtool-tmpfs-XXXXXX";
        if (!::mkdtemp(folder)) {
            reason_ = std::string("no folder to mount on: ") + std::strerror(errno);
            return;
        }
        path_ = folder;
        const std::string options = "size=" + size + ",mode=0755";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }

    ~SmallTmpfs()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty())
            ::rmdir(path_.c_str());
    }

    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool ok() const { return mounted_; }

    // Remounts the filesystem read-only: writes fail with EROFS, also for root.
    bool makeReadOnly()
    {
        return mounted_ &&
               ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};
