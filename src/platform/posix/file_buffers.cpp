// The slots of the gather buffers and the plain transfers under them.
#include "platform/posix/file_buffers.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "platform/test_seams.h"

FileBuffers g_fileBuffers;
FileBufferSizes g_fileBufferSizes;

// The memory is the platform's own, like the system's file cache on
// Windows: it does not go through AllocateMemory, whose seam counts the
// plug-in's requests.
void AttachBuffer(int fd) {
    uint32_t capacity = g_fileBufferSizes.writeGather;
    if (capacity == 0) return;
    FileBuffer* slot = BufferOf(-1); // a free slot
    if (slot == nullptr) return;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(capacity));
    if (bytes == nullptr) return;
    *slot = FileBuffer{};
    slot->fd = fd;
    slot->bytes = bytes;
    slot->capacity = capacity;
}

bool DetachBuffer(FileBuffer& buffer) {
    bool told = FlushGathered(buffer) && !buffer.lostWrite;
    std::free(buffer.bytes);
    buffer = FileBuffer{};
    return told;
}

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
