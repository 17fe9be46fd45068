/*
 * Finds the executable's folder, loads a shared object from there or from the installed parts
 * folder, and runs its entry function in this process. Each failed candidate adds a line to the
 * reasons, printed only when none could be run.
 */
#include "app/launch/program_parts.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

using Entry = int (*)(int, char**);

} // namespace

std::string ExecutableDir()
{
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating zero, so the length bounds the string.
    const std::string executable(path.data(), std::size_t(length));
    const std::size_t slash = executable.rfind('/');
    // For /opt/q/qrtool this gives /opt/q.
    return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

int RunProgramPart(const char* file, const char* entry, const std::string& fromBindir, int argc,
                   char** argv)
{
    const std::string dir = ExecutableDir();
    std::string reasons;
    // Loaded for good (never closed): its objects live until the process ends.
    for (const std::string& candidate : {dir + "/" + file, dir + "/" + fromBindir + "/" + file}) {
        // RTLD_NOW resolves undefined functions at load, so a missing one fails here, while the
        // next candidate can still be tried.
        void* part = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (part == nullptr) {
            const char* error = ::dlerror();
            reasons += std::string("  ") + (error != nullptr ? error : candidate.c_str()) + "\n";
            continue;
        }
        const auto run = reinterpret_cast<Entry>(::dlsym(part, entry));
        if (run == nullptr) {
            reasons += "  " + candidate + ": no " + entry + "\n";
            continue;
        }
        // The first entry found ends the search, whatever status it returns.
        return run(argc, argv);
    }
    std::fprintf(stderr,
                 "qrtool: 程序文件不完整，找不到 %s (a part of the program is missing); 请重新安装 "
                 "(please reinstall it)\n%s",
                 file, reasons.c_str());
    return 2;
}
