// Files on POSIX for reading: opening an existing file, reading, moving and
// measuring it. Names are ANSI (code page 1252) with '\' or '/' separators
// and are turned into the file system's UTF-8.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace {

// 1252's characters 0x80..0x9F; the rest of its upper half is Latin-1.
constexpr uint16_t kAnsiHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string FileSystemName(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        const uint8_t c = static_cast<uint8_t>(*p);
        if (c == '\\') {
            out += '/';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const uint32_t u = c < 0xA0 ? kAnsiHigh[c - 0x80] : c;
            if (u < 0x800) {
                out += static_cast<char>(0xC0 | u >> 6);
            } else {
                out += static_cast<char>(0xE0 | u >> 12);
                out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            }
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

int Descriptor(HANDLE file) { return static_cast<int>(reinterpret_cast<intptr_t>(file)); }

} // namespace

// Opens an existing file for reading; the other dispositions and accesses
// are not needed for reading archives.
HANDLE CreateFileA(const char* name, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
    if (access != GENERIC_READ || disposition != OPEN_EXISTING) return INVALID_HANDLE_VALUE;
    const int fd = open(FileSystemName(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    struct stat status;
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done, void*) {
    *done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (*done < count) {
        const ssize_t n = read(Descriptor(file), bytes + *done, count - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FALSE;
        if (n == 0) break; // the end of the file
        *done += static_cast<DWORD>(n);
    }
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    const off_t position = lseek(Descriptor(file), static_cast<off_t>(distance.QuadPart), whence);
    if (position < 0) return FALSE;
    if (newPosition) newPosition->QuadPart = position;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    struct stat status;
    if (fstat(Descriptor(file), &status) != 0) return FALSE;
    size->QuadPart = status.st_size;
    return TRUE;
}

BOOL CloseHandle(HANDLE file) { return close(Descriptor(file)) == 0 ? TRUE : FALSE; }
