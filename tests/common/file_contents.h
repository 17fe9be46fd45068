#pragma once

// Whole-file reads and writes and a file's mode, for tests that check what a writer left behind.

#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

inline std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The mode of the path itself (a link is not followed); 0 when it does not exist.
inline mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode;
}
