// Files: opening, reading, writing, positions and sizes, with the tests'
// read and write seams. Regular files opened for writing gather writes
// through a buffer (file_buffers.h); the seams act on the calls in front of
// it. Reads go straight to the file, as ReadFile does on Windows.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/attributes.h"
#include "platform/posix/file_buffers.h"
#include "platform/posix/handles.h"
#include "platform/posix/names.h"
#include "platform/test_seams.h"

static_assert(sizeof(off_t) == 8, "positions beyond 4 GiB need a 64-bit off_t");

ReadFaults g_readFaults;
WriteFaults g_writeFaults;

// The share mode has no POSIX counterpart (nothing locks a file against
// others here) and the flags and template are the plug-in's plain defaults,
// so only access and disposition count. The dispositions the plug-in uses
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
    if (S_ISREG(status.st_mode) && writing && !reading) AttachBuffer(fd);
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
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    FileBuffer* buffered = BufferOf(fd);
    DWORD total = buffered != nullptr ? WriteGathered(*buffered, in, room) : WriteAll(fd, in, room);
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
    // Gathered bytes belong where the position stood when they were written.
    FileBuffer* buffered = BufferOf(fd);
    if (buffered != nullptr) FlushGathered(*buffered);
    off_t position = lseek(fd, distance.QuadPart, whence);
    if (position < 0) return FALSE;
    if (newPosition != nullptr) newPosition->QuadPart = position;
    return TRUE;
}

// Only files have a size; Windows, too, gives none for a pipe or a console.
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    int fd = DescriptorOf(file);
    FileBuffer* buffered = BufferOf(fd);
    if (fd >= 0 && buffered != nullptr) FlushGathered(*buffered);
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
// never closed twice. FALSE also when gathered bytes could not be written
// (and no WriteFile has told that yet).
BOOL CloseHandle(HANDLE file) {
    int fd = DescriptorOf(file);
    if (fd < 0) return FALSE;
    FileBuffer* buffered = BufferOf(fd);
    bool written = buffered == nullptr || DetachBuffer(*buffered);
    return close(fd) == 0 && written ? TRUE : FALSE;
}
