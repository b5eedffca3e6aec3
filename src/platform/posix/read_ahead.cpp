// The read-ahead of files opened for reading: ReadFile's bytes come from a
// buffer that is refilled with one pread of its whole size, so the file
// position the caller sees is the buffer's, not the descriptor's.
//
// The archive is opened shared for writing, and another process may change
// it while it is read: bytes already held are then served as they were when
// they were read, as if the caller had read them that moment. The plug-in
// never writes the archive itself, and every header and entry is checked
// by its CRC, so bytes that change under the reader are found as damage,
// exactly as a change between two unbuffered reads would be. The end of the
// file is never kept: a read beyond the held bytes asks the file again, and
// sees what was appended.
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/file_buffers.h"

bool ReadBuffered(FileBuffer& buffer, uint8_t* out, DWORD count, DWORD* delivered) {
    DWORD done = 0;
    while (done < count) {
        int64_t end = buffer.start + buffer.held;
        if (buffer.position >= buffer.start && buffer.position < end) {
            DWORD n = static_cast<DWORD>(std::min<int64_t>(count - done, end - buffer.position));
            std::memcpy(out + done, buffer.bytes + (buffer.position - buffer.start), n);
            buffer.position += n;
            done += n;
            continue;
        }
        bool failed = false;
        if (count - done >= buffer.capacity) {
            // A read as large as the buffer goes straight to the caller.
            DWORD n = PreadAll(buffer.fd, out + done, count - done, buffer.position, &failed);
            buffer.position += n;
            done += n;
            if (failed) return false;
            break;
        }
        // A refill that meets an I/O error keeps the bytes before it; the
        // read that reaches the failing byte then asks the file itself and
        // fails there, as an unbuffered read would at that moment.
        buffer.start = buffer.position;
        buffer.held = PreadAll(buffer.fd, buffer.bytes, buffer.capacity, buffer.start, &failed);
        if (buffer.held == 0) {
            if (failed) return false;
            break; // the end of the file
        }
    }
    *delivered = done;
    return true;
}

// The kernel computes a new position with wrapping arithmetic and refuses
// a negative one or one beyond what the file system can hold. A position
// within the held bytes (or just after them) needs no check; any other
// is handed to lseek, which checks it as an unbuffered move would.
bool SeekBuffered(FileBuffer& buffer, int64_t distance, DWORD method, int64_t* newPosition) {
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = buffer.position;
    } else if (method == FILE_END) {
        struct stat status;
        if (fstat(buffer.fd, &status) != 0) return false;
        base = status.st_size;
    } else if (method != FILE_BEGIN) {
        return false;
    }
    int64_t target = static_cast<int64_t>(static_cast<uint64_t>(base) + static_cast<uint64_t>(distance));
    if (target < 0) return false;
    bool held = target >= buffer.start && target <= buffer.start + buffer.held;
    if (!held && lseek(buffer.fd, target, SEEK_SET) < 0) return false;
    buffer.position = target;
    *newPosition = target;
    return true;
}
