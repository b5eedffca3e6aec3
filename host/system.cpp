#include "system.h"

#include "text.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace acehost {
namespace {

// Set once by Ctrl-C; read by PollAbort and the prompts.
volatile std::sig_atomic_t g_interrupted = 0;

} // namespace

bool Interrupted() { return g_interrupted != 0; }

bool ReadFileHead(const std::string& path, size_t limit, std::string& head, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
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

#if defined(_WIN32)

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (g_interrupted) return FALSE; // the second one ends the process
    g_interrupted = 1;
    return TRUE;
}

// A console, not merely a character device (NUL is one too).
bool IsConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

} // namespace

bool IsInteractive() { return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE); }

int TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 80;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// UTF-8 text, and the escape sequences that redraw the progress line.
void PrepareConsole() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) return;
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleMode(output, mode | 0x0004); // ENABLE_VIRTUAL_TERMINAL_PROCESSING
}

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        int c = std::fgetc(stdin);
        if (g_interrupted) return false;
        if (c == EOF) return false;
        if (c == '\n') break;
        if (c != '\r') line += static_cast<char>(c);
    }
    return true;
}

std::string ExecutableDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, length < MAX_PATH ? length : 0);
    size_t last = text.find_last_of("\\/");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string AbsolutePath(const std::string& path, const std::string& base) {
    bool absolute = (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() > 1 && path[1] == ':');
    std::string joined = absolute || base.empty() ? path : base + "\\" + path;
    char full[MAX_PATH * 4];
    DWORD length = GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return path;
    return std::string(full, length);
}

bool MakeDirectories(const std::string& path) {
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (part.empty() || part.back() == ':') continue;
        CreateDirectoryA(part.c_str(), nullptr);
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ChangeDirectory(const std::string& path) { return SetCurrentDirectoryA(path.c_str()) != 0; }

bool SameFile(const std::string& ansiA, const std::string& ansiB) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* names[2] = {&ansiA, &ansiB};
    for (int i = 0; i < 2; ++i) {
        HANDLE file = CreateFileA(names[i]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        BOOL ok = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!ok) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string LocalTimeText(uint64_t fileTime) {
    FILETIME utc{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    FILETIME local;
    SYSTEMTIME t;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

void* LoadLibraryFile(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) error = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* library, const char* name) {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
    return reinterpret_cast<void*>(reinterpret_cast<void (*)()>(address));
}

#else

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

void OnInterrupt(int) { g_interrupted = 1; }

// SA_RESETHAND: the second Ctrl-C ends the process the usual way. While a
// prompt waits, reads are not restarted, so Ctrl-C ends the wait; the
// plug-in's own reads and writes are restarted.
void InstallInterruptHandler(bool restartCalls) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | (restartCalls ? SA_RESTART : 0);
    sigaction(SIGINT, &action, nullptr);
}

// The file system's form of an ANSI name, as the platform layer makes it.
std::string SystemName(const std::string& ansi) {
    std::string name = AnsiToUtf8(ansi);
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

} // namespace

bool IsInteractive() { return isatty(0) && isatty(1); }

int TerminalColumns() {
    struct winsize size;
    if (ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

void PrepareConsole() {}

void CatchInterrupt() { InstallInterruptHandler(true); }

bool ReadLine(std::string& line) {
    line.clear();
    if (g_interrupted) return false;
    InstallInterruptHandler(false);
    bool complete = false;
    for (;;) {
        char c;
        ssize_t n = read(0, &c, 1);
        if (n <= 0) break; // end of input, or Ctrl-C (EINTR)
        if (c == '\n') {
            complete = true;
            break;
        }
        if (c != '\r') line += c;
    }
    if (!g_interrupted) InstallInterruptHandler(true);
    return complete && !g_interrupted;
}

std::string ExecutableDirectory() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "./";
    std::string text(path, static_cast<size_t>(length));
    return text.substr(0, text.find_last_of('/') + 1);
}

std::string AbsolutePath(const std::string& path, const std::string& base) {
    if (!path.empty() && path[0] == '/') return path;
    if (!base.empty()) return base + "/" + path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

bool MakeDirectories(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool SameFile(const std::string& ansiA, const std::string& ansiB) {
    struct stat a, b;
    if (stat(SystemName(ansiA).c_str(), &a) != 0 || stat(SystemName(ansiB).c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) error = dlerror();
    return library;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

#endif

} // namespace acehost
