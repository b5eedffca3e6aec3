// Files, paths, local time and loading a library on Windows. acehost's
// own paths are UTF-8 and reach the system through its wide functions;
// names from the plug-in (ANSI) through the ANSI ones, as the plug-in uses them.
#include "system.h"

#include "windows/wide.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

namespace acehost {

namespace {

// Turns a Windows error code into the system's own wording, cut so that callers can put it in the
// middle of a sentence. The system ends its messages with a full stop and a line end: "Access is
// denied.\r\n" comes out as "Access is denied". A code without a message gives "error " and its
// number.
std::string MessageText(DWORD code) {
    char text[512];
    // IGNORE_INSERTS matters: some system messages hold %1 placeholders, and no arguments are
    // passed to fill them.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.')) --length;
    if (length == 0) return "error " + std::to_string(code);
    return std::string(text, length);
}

} // namespace

// The usual two calls: the first one measures, the second fills. The length is passed explicitly,
// so no terminator is counted or stored in the string. Empty text returns early because the system
// call treats a length of zero as an error.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// For terminated strings from the system; wide must not be null.
std::string Utf8(const wchar_t* wide) { return Utf8(std::wstring(wide)); }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    // The C run time's argv is ANSI, with '?' for what the code page lacks.
    int count = 0;
    // The result is one block holding both the pointers and the strings, so the single LocalFree
    // below releases it all, and only after every argument has been copied out. If the split
    // fails, the ANSI argv is used as it is.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

// The system's ANSI code page, as the plug-in's A functions take it; no
// best-fit replacements, which would name another file.
bool ArgumentToAnsi(const std::string& argument, std::string& ansi) {
    std::wstring wide = Wide(argument);
    ansi.clear();
    if (wide.empty()) return true;
    // The system sets this when a character had no counterpart and a default one was put in its
    // place. The result is then refused, though ansi already holds the altered name: use ansi only
    // after true.
    BOOL lossy = FALSE;
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                     nullptr, &lossy);
    ansi.resize(static_cast<size_t>(length));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi.data(), length,
                        nullptr, &lossy);
    return !lossy && length > 0;
}

// Uses the same system code page as ArgumentToAnsi, so a name that went through there comes back
// as the same file's name.
std::string AnsiToArgument(const std::string& ansi) {
    if (ansi.empty()) return {};
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
    return Utf8(wide);
}

// Anything that exists and is not a directory counts. A path that cannot be queried is neither a
// file nor a directory, so this being false does not make IsDirectoryPath true.
bool IsFilePath(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectoryPath(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// ReadFileHead reads errno when this returns null, so the open has to go through the C library.
std::FILE* OpenForReading(const std::string& path) { return _wfopen(Wide(path).c_str(), L"rb"); }

std::string ExecutableDirectory() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off; it is treated as unknown and the result is
    // empty, rather than a wrong directory.
    std::string text = Utf8(std::wstring(path, length < MAX_PATH ? length : 0));
    size_t last = text.find_last_of("\\/");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string AbsolutePath(const std::string& path, const std::string& base) {
    // A leading separator or a drive letter makes base irrelevant. With base "D:\work", "a.ace"
    // becomes "D:\work\a.ace", while "\a.ace" and "C:a.ace" go to the system without it.
    bool absolute = (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() > 1 && path[1] == ':');
    std::wstring joined = Wide(absolute || base.empty() ? path : base + "\\" + path);
    DWORD length = GetFullPathNameW(joined.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(joined.c_str(), length, full.data(), nullptr);
    // The measuring call counts the terminator, the filling call does not, so success is always
    // shorter than the buffer. Anything else hands back the path as given.
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    return Utf8(full);
}

bool MakeDirectories(const std::string& path, std::string& reason) {
    DWORD failure = 0;
    // Runs one step past the last character so that the final component is made too. For "C:\a\b"
    // the prefixes are "C:", which is skipped, then "C:\a" and "C:\a\b".
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (part.empty() || part.back() == ':') continue;
        // A failure on the way does not stop the walk: a parent may refuse creation and still
        // exist. What counts is whether the whole path is a directory at the end; the code kept
        // here only serves the reason.
        if (!CreateDirectoryW(Wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) failure = GetLastError();
    }
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    reason = MessageText(attributes != INVALID_FILE_ATTRIBUTES ? ERROR_DIRECTORY : failure != 0 ? failure : GetLastError());
    return false;
}

bool ChangeDirectory(const std::string& path) { return SetCurrentDirectoryW(Wide(path).c_str()) != 0; }

bool SameFile(const std::string& ansiA, const std::string& ansiB) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* names[2] = {&ansiA, &ansiB};
    for (int i = 0; i < 2; ++i) {
        // No access rights are asked for, as only the file's identity is read; the backup flag
        // lets directories be opened as well.
        HANDLE file = CreateFileA(names[i]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        BOOL ok = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!ok) return false;
    }
    // Volume serial and file index identify the file itself, so two spellings or two hard links of
    // one file compare equal.
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool FileSizeAndTime(const std::string& ansi, uint64_t& size, uint64_t& fileTime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(ansi.c_str(), GetFileExInfoStandard, &data)) return false;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 0
    // give 4294967296.
    size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    fileTime = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

// MoveFileA fails when the target exists, so a rename does not overwrite a file.
bool RenameAnsi(const std::string& from, const std::string& to) { return MoveFileA(from.c_str(), to.c_str()) != 0; }

// A link in the directory's place gets the time itself: what it leads to
// may lie outside the extraction.
void SetDirectoryTime(const std::string& ansi, uint64_t fileTime) {
    // The backup flag is what allows a directory to be opened at all. Failure is silent: the
    // directory just keeps its time.
    HANDLE directory = CreateFileA(ansi.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr);
    if (directory == INVALID_HANDLE_VALUE) return;
    FILETIME time{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    SetFileTime(directory, nullptr, nullptr, &time);
    CloseHandle(directory);
}


std::string MakeScratchDirectory(std::string& reason) {
    char base[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length > MAX_PATH) {
        reason = MessageText(GetLastError());
        return {};
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = std::string(base, length) + "acehost-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(attempt);
        // Only a directory created here and now is accepted. A name already taken, perhaps left by
        // an earlier process with the same number, moves on to the next attempt; any other error
        // ends the loop.
        if (CreateDirectoryA(name.c_str(), nullptr)) return name;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    reason = MessageText(GetLastError());
    return {};
}

// Lasts for the rest of the run. EnterScratchDirectory calls it before PipeEntry writes any
// entry's bytes.
void BinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

bool CanCreateHere(std::string& reason) {
    std::string probe = ".acehost-probe-" + std::to_string(GetCurrentProcessId());
    // A link of that name is taken as it is, never followed (CREATE_NEW
    // would make what a dangling link leads to).
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // A file already holding the probe's name counts as a yes, and is left alone.
        if (code == ERROR_FILE_EXISTS) return true;
        reason = MessageText(code);
        return false;
    }
    // Closing also deletes the probe, through the delete-on-close flag.
    CloseHandle(file);
    return true;
}

std::string WriteFailureReason() {
    // 1 MiB. The figure compared is what this user may still use on the current directory's disk,
    // so a quota counts as well.
    constexpr ULONGLONG kNearlyFull = 1u << 20;
    ULARGE_INTEGER available;
    if (GetDiskFreeSpaceExA(nullptr, &available, nullptr, nullptr) && available.QuadPart < kNearlyFull)
        return MessageText(ERROR_DISK_FULL);
    return {};
}

std::string OpenProblem(const std::string& ansi) {
    HANDLE file = CreateFileA(ansi.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return MessageText(GetLastError());
    CloseHandle(file);
    return {};
}

std::string LocalTimeText(uint64_t fileTime) {
    FILETIME utc{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    FILETIME local;
    SYSTEMTIME t;
    // Values beyond what the system accepts as a time fail here and give empty text.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

void* LoadLibraryFile(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryW(Wide(path).c_str());
    if (!module) error = MessageText(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* library, const char* name) {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
    // The step through a plain function pointer type keeps compilers from warning about the cast.
    // Null when the library exports no such name.
    return reinterpret_cast<void*>(reinterpret_cast<void (*)()>(address));
}

} // namespace acehost
