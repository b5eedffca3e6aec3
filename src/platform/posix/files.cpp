// Files: opening, reading, writing, positions and sizes, with the tests'
// read and write seams. Reads and writes go straight to the file, as
// ReadFile and WriteFile do on Windows: the plug-in keeps a read-ahead for
// its archive and an output buffer for its files of its own, on every
// platform, and hands the file system pieces of their size.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/attributes.h"
#include "platform/posix/handles.h"
#include "platform/posix/names.h"
#include "platform/test_seams.h"

static_assert(sizeof(off_t) == 8, "positions beyond 4 GiB need a 64-bit off_t");

ReadFaults g_readFaults;
WriteFaults g_writeFaults;

namespace {

// Until count bytes, the end of the file or an error, retrying interrupted calls.
DWORD ReadAll(int fd, uint8_t* out, DWORD count, bool* failed) {
    *failed = false;
    DWORD total = 0;
    while (total < count) {
        ssize_t n = read(fd, out + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) *failed = true;
        if (n <= 0) break;
        total += static_cast<DWORD>(n);
    }
    return total;
}

DWORD WriteAll(int fd, const uint8_t* in, DWORD count) {
    DWORD total = 0;
    while (total < count) {
        ssize_t n = write(fd, in + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<DWORD>(n);
    }
    return total;
}

} // namespace

// The share mode has no POSIX counterpart (nothing locks a file against
// others here) and the flags and template are the plug-in's plain defaults
// (FILE_FLAG_OPEN_REPARSE_POINT comes only with CREATE_NEW, whose O_EXCL
// never follows a link anyway), so only access and disposition count. The dispositions the plug-in uses
// are the only ones accepted.
HANDLE CreateFileA(const char* name, DWORD access, DWORD /*share*/, void* /*security*/, DWORD disposition,
                   DWORD /*flags*/, HANDLE /*templateFile*/) {
    char path[kNativeNameSize];
    if (!NativeName(name, path)) return INVALID_HANDLE_VALUE;
    bool reading = (access & GENERIC_READ) != 0;
    bool writing = (access & GENERIC_WRITE) != 0;
    int flags = (reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    if (disposition == CREATE_ALWAYS) {
        // Windows refuses to replace a read-only file, an administrator too;
        // here root could, so the attribute is looked at first.
        struct stat status;
        if (stat(path, &status) == 0 && AttributesOf(status) == FILE_ATTRIBUTE_READONLY) {
            errno = EACCES;
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_CREAT | O_TRUNC;
    } else if (disposition == CREATE_NEW) {
        // Fails when anything has the name, a symbolic link too (dangling
        // or not), which is never followed.
        flags |= O_CREAT | O_EXCL;
    } else if (disposition != OPEN_EXISTING) {
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    // Opening a FIFO would wait for its other end (Windows has no such file
    // among its names); without waiting, a FIFO nobody reads fails instead.
    int fd;
    do {
        fd = open(path, flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    int statusFlags = fcntl(fd, F_GETFL);
    if (statusFlags < 0 || fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    // A directory is no file on Windows.
    struct stat status;
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        errno = EISDIR;
        return INVALID_HANDLE_VALUE;
    }
    return HandleFromDescriptor(fd);
}

namespace {

// The read seam's verdict on a call that delivered `delivered` bytes:
// true when the call is to fail.
bool ReadFaultHits(uint64_t delivered) {
    ReadFaults& faults = g_readFaults;
    if (faults.callsBeforeFailure == 0) {
        faults.callsBeforeFailure = -1;
        return true;
    }
    if (faults.callsBeforeFailure > 0) --faults.callsBeforeFailure;
    if (faults.bytesBeforeFailure < 0) return false;
    if (delivered > static_cast<uint64_t>(faults.bytesBeforeFailure)) {
        faults.bytesBeforeFailure = 0;
        return true;
    }
    faults.bytesBeforeFailure -= static_cast<int64_t>(delivered);
    return false;
}

} // namespace

// Reads until count bytes or the end of the file, so that a short result
// always means the end (a pipe may deliver less per read). On an error the
// result is FALSE and nothing counts as delivered.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done, void* /*overlapped*/) {
    if (done != nullptr) *done = 0;
    int fd = DescriptorOf(file);
    if (fd < 0 || (buffer == nullptr && count > 0)) return FALSE;
    bool failed = false;
    const DWORD total = ReadAll(fd, static_cast<uint8_t*>(buffer), count, &failed);
    if (failed) return FALSE;
    if (ReadFaultHits(total)) {
        errno = EIO;
        return FALSE;
    }
    if (done != nullptr) *done = total;
    return TRUE;
}

// TRUE only when every byte was written; otherwise FALSE, with *done the
// bytes that did reach the file (a full disk takes the first ones).
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done, void* /*overlapped*/) {
    if (done != nullptr) *done = 0;
    int fd = DescriptorOf(file);
    if (fd < 0 || (buffer == nullptr && count > 0)) return FALSE;
    WriteFaults& faults = g_writeFaults;
    DWORD room = count;
    if (faults.bytesBeforeFull >= 0 && static_cast<uint64_t>(faults.bytesBeforeFull) < count) {
        room = static_cast<DWORD>(faults.bytesBeforeFull);
    }
    DWORD total = WriteAll(fd, static_cast<const uint8_t*>(buffer), room);
    if (faults.bytesBeforeFull >= 0) faults.bytesBeforeFull -= total;
    if (done != nullptr) *done = total;
    if (total < count && room < count) errno = ENOSPC;
    return total == count ? TRUE : FALSE;
}

// A move to before the start fails and leaves the position where it was.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
    int fd = DescriptorOf(file);
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (fd < 0 || whence < 0) return FALSE;
    off_t position = lseek(fd, distance.QuadPart, whence);
    if (position < 0) return FALSE;
    if (newPosition != nullptr) newPosition->QuadPart = position;
    return TRUE;
}

// Only files have a size; Windows, too, gives none for a pipe or a console.
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    int fd = DescriptorOf(file);
    struct stat status;
    if (fd < 0 || size == nullptr || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return FALSE;
    size->QuadPart = status.st_size;
    return TRUE;
}

DWORD GetFileType(HANDLE file) {
    int fd = DescriptorOf(file);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) return FILE_TYPE_UNKNOWN;
    if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

// The descriptor is released even when close reports an error, so it is
// never closed twice.
BOOL CloseHandle(HANDLE file) {
    int fd = DescriptorOf(file);
    if (fd < 0) return FALSE;
    return close(fd) == 0 ? TRUE : FALSE;
}
