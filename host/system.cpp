// What acehost needs from the system that the C library gives alike on
// every system; the rest is in posix/ and windows/.
#include "system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace acehost {

bool ReadFileHead(const std::string& path, size_t limit, std::string& head, std::string& error) {
    std::FILE* file = OpenForReading(path);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    head.resize(limit);
    size_t got = std::fread(head.data(), 1, limit, file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    head.resize(got);
    if (failed) error = "read error";
    return !failed;
}

} // namespace acehost
