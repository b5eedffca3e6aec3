// The gathering of writes: WriteFile's pieces are copied into a buffer
// that goes to the file in one write when a piece would fill it, when the caller
// moves the position, asks the size or sets the last-write time, and when
// the file is closed.
//
// A write that the file system refuses is told to the caller as on an
// unbuffered file, by a call that takes fewer bytes than given: the
// WriteFile whose piece would fill the buffer when the buffer's own
// write fails there, otherwise the next WriteFile, or CloseHandle failing.
// So the extraction driver learns of the failure at the latest when it
// closes the file, before it decides whether to keep it.
#include <cstring>

#include "platform/posix/file_buffers.h"

DWORD WriteGathered(FileBuffer& buffer, const uint8_t* in, DWORD count) {
    // Taking nothing succeeds, so it cannot tell a loss.
    if (count == 0) return 0;
    if (buffer.lostWrite) {
        buffer.lostWrite = false;
        return 0;
    }
    // A piece that would fill the buffer up makes it go out first, and one
    // as large as the buffer is not copied at all: the plug-in's own output
    // buffer hands over pieces of just that size.
    if (count < buffer.capacity - buffer.held) {
        std::memcpy(buffer.bytes + buffer.held, in, count);
        buffer.held += count;
        return count;
    }
    if (!FlushGathered(buffer)) {
        buffer.lostWrite = false; // told by this call
        return 0;
    }
    if (count >= buffer.capacity) return WriteAll(buffer.fd, in, count);
    std::memcpy(buffer.bytes, in, count);
    buffer.held = count;
    return count;
}

bool FlushGathered(FileBuffer& buffer) {
    bool complete = WriteAll(buffer.fd, buffer.bytes, buffer.held) == buffer.held;
    buffer.held = 0;
    if (!complete) buffer.lostWrite = true;
    return complete;
}
