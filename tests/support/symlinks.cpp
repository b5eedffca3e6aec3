/*
 * Makes, removes and detects symbolic links on POSIX systems, on Windows and under wine. POSIX
 * uses std::filesystem and Windows its own API. Under wine the paths are turned into Unix names
 * and a shell does the work; files it creates are the only way to learn that it has finished and
 * what it found.
 */
#include "support/symlinks.h"

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
using ToUnix = char*(CDECL*)(LPCWSTR);

// wine's conversion of a Windows path to its Unix name; null outside wine.
ToUnix WineToUnix() {
    // The lookup gives null on real Windows, and callers use that as the test for wine.
    return reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

std::string UnixName(const fs::path& path) {
    ToUnix convert = WineToUnix();
    char* name = convert ? convert(fs::absolute(path).wstring().c_str()) : nullptr;
    if (name == nullptr) return {};
    std::string result = name;
    // The name was allocated on the process heap, so it is freed there, after being copied into
    // result.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Runs a Unix shell command, which names the file it must make when done
// as $MARK: a Unix program started by wine gives no process to wait for.
bool UnixShell(const std::string& command, const fs::path& beside) {
    const fs::path mark = beside.string() + ".done";
    const std::string unixMark = UnixName(mark);
    if (unixMark.empty()) return false;
    // The semicolon makes the mark appear even when the command fails, so a true result means
    // finished, not successful. Paths stand in single quotes inside a double-quoted command and
    // must therefore contain neither kind of quote.
    std::string line = "sh -c \"" + command + " ; touch '" + unixMark + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA("Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::error_code error;
    // Polls for at most 1000 waits of 10 ms, about ten seconds.
    for (int wait = 0; wait < 1000 && !fs::exists(mark, error); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Doubles as the result: remove returns false if the mark never appeared, and otherwise clears
    // it for the next command on this path.
    return fs::remove(mark, error);
}
#endif

} // namespace

bool MakeSymlink(const fs::path& target, const fs::path& link) {
    std::error_code error;
#if defined(_WIN32)
    if (WineToUnix() != nullptr) {
        const std::string unixTarget = UnixName(target), unixLink = UnixName(link);
        // UnixShell does not tell whether ln succeeded, so IsSymlink checks for the link itself.
        return !unixTarget.empty() && !unixLink.empty() &&
               UnixShell("ln -s '" + unixTarget + "' '" + unixLink + "'", link) && IsSymlink(link);
    }
    constexpr DWORD kUnprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // Windows has separate kinds of link for files and directories, so the target must already
    // exist for a directory to be recognised.
    const DWORD flags = (fs::is_directory(target, error) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | kUnprivileged;
    return CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), flags) && IsSymlink(link);
#else
    if (fs::is_directory(target, error)) fs::create_directory_symlink(target, link, error);
    else fs::create_symlink(target, link, error);
    // Holds the outcome of the create call, which clears whatever is_directory left in error.
    return !error;
#endif
}

void RemoveSymlink(const fs::path& link) {
#if defined(_WIN32)
    if (WineToUnix() != nullptr) {
        const std::string unixLink = UnixName(link);
        if (!unixLink.empty()) UnixShell("rm -f '" + unixLink + "'", link);
        return;
    }
    // RemoveDirectoryW removes a directory link without touching its target. It fails on a file
    // link, which DeleteFileW then takes.
    if (!RemoveDirectoryW(link.wstring().c_str())) DeleteFileW(link.wstring().c_str());
#else
    std::error_code error;
    fs::remove(link, error);
#endif
}

bool IsSymlink(const fs::path& path) {
#if defined(_WIN32)
    if (WineToUnix() != nullptr) {
        // wine reports a link to a file as the file: ask the Unix side.
        const std::string unixPath = UnixName(path);
        const fs::path answer = path.string() + ".link";
        std::error_code error;
        // An answer left from an earlier run would read as yes, so it goes first.
        fs::remove(answer, error);
        if (unixPath.empty() || !UnixShell("test -L '" + unixPath + "' && touch '" + UnixName(answer) + "'", path))
            return false;
        // The answer file exists only if test -L held. The shell touches it before the mark, so it
        // is there once UnixShell returns true.
        return fs::remove(answer, error);
    }
    const DWORD attributes = GetFileAttributesW(path.wstring().c_str());
    // Tests the reparse attribute alone, so other reparse points such as junctions count as links
    // too.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    // symlink_status looks at the link itself; status would follow it to the target.
    return fs::is_symlink(fs::symlink_status(path));
#endif
}

bool FileLinksAreSeen() {
#if defined(_WIN32)
    // Tests that depend on the Windows API seeing a link to a file can ask this first, as wine
    // shows such a link as the file.
    return WineToUnix() == nullptr;
#else
    return true;
#endif
}
