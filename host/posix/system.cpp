// Files, paths, local time and loading a library on POSIX. Names from the
// plug-in (ANSI, '\' separators) reach the file system as the platform
// layer spells them.
#include "system.h"

#include "text.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/posix/names.h"

namespace acehost {
namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

} // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool ArgumentToAnsi(const std::string& argument, std::string& ansi) { return Utf8ToAnsi(argument, ansi); }

std::string AnsiToArgument(const std::string& ansi) { return AnsiToUtf8(ansi); }

// Anything that exists and is not a directory counts, so a pipe or a device passes too. stat
// follows symbolic links: a dangling link gives false here and in IsDirectoryPath.
bool IsFilePath(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsDirectoryPath(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::string ExecutableDirectory() {
    char path[4096];
    // readlink adds no terminating zero, so the text is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "./";
    std::string text(path, static_cast<size_t>(length));
    // The trailing '/' stays, so callers append a file name directly: /opt/bin/acehost gives
    // /opt/bin/.
    return text.substr(0, text.find_last_of('/') + 1);
}

// A base is joined as it stands, so the result is absolute only if base is. Without one the
// current directory serves, and if that cannot be read the path comes back unchanged.
std::string AbsolutePath(const std::string& path, const std::string& base) {
    if (!path.empty() && path[0] == '/') return path;
    if (!base.empty()) return base + "/" + path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    // "." is the directory itself, so that names joined to it read plainly.
    if (path == "." || path.empty()) return cwd;
    return std::string(cwd) + "/" + path;
}

// Tries each prefix that ends before a '/', then the whole path: "a/b/c" makes a, a/b and a/b/c.
// Starting at 1 keeps a leading '/' from yielding an empty prefix. A failed step does not end the
// loop, since a parent that cannot be made may not matter; the stat afterwards decides.
bool MakeDirectories(const std::string& path, std::string& reason) {
    int failure = 0;
    for (size_t i = 1; i <= path.size(); ++i)
        if ((i == path.size() || path[i] == '/') && mkdir(path.substr(0, i).c_str(), 0777) != 0 && errno != EEXIST)
            failure = errno;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    // Something other than a directory at path gives ENOTDIR, because mkdir's EEXIST was passed
    // over above. Otherwise the last mkdir failure is told, or stat's own error when no mkdir
    // failed, as for an empty path.
    reason = std::strerror(stat(path.c_str(), &info) == 0 ? ENOTDIR : failure != 0 ? failure : errno);
    return false;
}

bool ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

// Compares device and inode, so two spellings, a symbolic link and its target, or two hard links
// are the same file. False also when either cannot be examined.
bool SameFile(const std::string& ansiA, const std::string& ansiB) {
    char nameA[kNativeNameSize], nameB[kNativeNameSize];
    struct stat a, b;
    if (!NativeName(ansiA.c_str(), nameA) || !NativeName(ansiB.c_str(), nameB)) return false;
    if (stat(nameA, &a) != 0 || stat(nameB, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FileSizeAndTime(const std::string& ansi, uint64_t& size, uint64_t& fileTime) {
    char name[kNativeNameSize];
    struct stat info;
    if (!NativeName(ansi.c_str(), name) || stat(name, &info) != 0) return false;
    size = static_cast<uint64_t>(info.st_size);
    // A time before 1970 has negative seconds; the unsigned arithmetic wraps and the sum still
    // comes out right: -1 second gives the epoch value less 10000000.
    fileTime = kUnixEpochAsFileTime + static_cast<uint64_t>(info.st_mtim.tv_sec) * 10000000u +
               static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100;
    return true;
}

// rename replaces an existing file at the target without asking.
bool RenameAnsi(const std::string& from, const std::string& to) {
    char a[kNativeNameSize], b[kNativeNameSize];
    return NativeName(from.c_str(), a) && NativeName(to.c_str(), b) && rename(a, b) == 0;
}

void SetDirectoryTime(const std::string& ansi, uint64_t fileTime) {
    char name[kNativeNameSize];
    if (fileTime < kUnixEpochAsFileTime || !NativeName(ansi.c_str(), name)) return;
    uint64_t since = fileTime - kUnixEpochAsFileTime;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // access time: as it is
    times[1].tv_sec = static_cast<time_t>(since / 10000000u);
    // The remainder counts 100-nanosecond units: 15000000 since the epoch becomes 1 second and
    // 500000000 nanoseconds.
    times[1].tv_nsec = static_cast<long>(since % 10000000u) * 100;
    utimensat(AT_FDCWD, name, times, 0);
}

std::string MakeScratchDirectory(std::string& reason) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/acehost-XXXXXX";
    // mkdtemp writes the chosen name over the X's in pattern itself, which is why pattern is
    // returned.
    if (!mkdtemp(pattern.data())) {
        reason = std::strerror(errno);
        return {};
    }
    return pattern;
}

void BinaryStandardOutput() {}

bool CanCreateHere(std::string& reason) {
    std::string probe = ".acehost-probe-" + std::to_string(getpid());
    // O_EXCL keeps an existing file of that name from being opened, and later removed, as the
    // probe. Its presence (EEXIST) is not taken as a failure.
    int file = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file < 0 && errno != EEXIST) {
        reason = std::strerror(errno);
        return false;
    }
    if (file >= 0) {
        close(file);
        unlink(probe.c_str());
    }
    return true;
}

std::string WriteFailureReason() {
    constexpr uint64_t kNearlyFull = 1u << 20;
    struct statvfs info;
    // Space is judged after the fact, in the current directory: 200 free blocks of 4096 bytes are
    // 819200, under 1 MiB, and count as full. An empty result means no reason was found.
    if (statvfs(".", &info) == 0 && uint64_t{info.f_bavail} * info.f_frsize < kNearlyFull) return std::strerror(ENOSPC);
    return {};
}

std::string OpenProblem(const std::string& ansi) {
    char name[kNativeNameSize];
    if (!NativeName(ansi.c_str(), name)) return std::strerror(ENAMETOOLONG);
    // Opening, unlike stat, also shows a missing read permission. Empty means the file opens now.
    int file = open(name, O_RDONLY);
    if (file < 0) return std::strerror(errno);
    close(file);
    return {};
}

std::string LocalTimeText(uint64_t fileTime) {
    if (fileTime < kUnixEpochAsFileTime) return {};
    std::time_t seconds = static_cast<std::time_t>((fileTime - kUnixEpochAsFileTime) / 10000000u);
    std::tm t;
    if (!localtime_r(&seconds, &t)) return {};
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t) == 0) return {};
    return text;
}

void* LoadLibraryFile(const std::string& path, std::string& error) {
    // A name without '/' would be searched on the library path, not taken as a file.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved functions fail here, with a message, instead of at their first
    // call.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) error = dlerror();
    return library;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

} // namespace acehost
