#pragma once

// A real second local account for tests of what another user can do to ours: plant links in a
// shared folder, squat on a name, own a file. Made with useradd the first time (no home, no
// login shell) when the tests run as root; elsewhere ok() is false and reason() says why, so the
// test can skip. asUser runs a step in a child process that has really become that user
// (setgid, setgroups, setuid), so the kernel's own ownership and permission rules apply to it.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class SecondUser {
public:
    SecondUser()
    {
        if (::geteuid() != 0) {
            reason_ = "only root can create and become a second user";
            return;
        }
        // Tests running side by side may race to create it; whoever loses finds it made.
        for (int attempt = 0; attempt < 5 && !lookUp(); ++attempt) {
            if (std::system("useradd --system --no-create-home --shell /usr/sbin/nologin "
                            "qrtool-other >/dev/null 2>&1") != 0)
                ::usleep(200000);
        }
        if (!lookUp())
            reason_ = "useradd could not create the account qrtool-other";
    }

    bool ok() const { return uid_ != 0; }
    const std::string& reason() const { return reason_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    // Runs step as the second user in a child process; true when it returned true.
    bool asUser(const std::function<bool()>& step) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const bool became =
                ::setgroups(0, nullptr) == 0 && ::setgid(gid_) == 0 && ::setuid(uid_) == 0;
            ::_exit(became && step() ? 0 : 1);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

private:
    bool lookUp()
    {
        const passwd* entry = ::getpwnam("qrtool-other");
        if (!entry)
            return false;
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
        return uid_ != 0;
    }

    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string reason_;
};
