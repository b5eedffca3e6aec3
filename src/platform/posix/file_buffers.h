// The buffers behind open files: a read-ahead for files opened for reading
// and a gather buffer for files opened for writing, so that the plug-in's
// small pieces (1 KiB of stored data, 2 KiB of output, header prefixes)
// cost a copy instead of a system call each. Only regular files get one;
// every other file, and every file opened when all slots are taken or no
// memory is left, works unbuffered, which behaves the same.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The bytes of one buffer. Reading: bytes [0, held) are the file's bytes
// at [start, start + held) and position is the file position the caller
// sees. Writing: bytes
// [0, held) go to the file at the descriptor's position; lostWrite says
// that bytes a WriteFile took never reached the file, which the next
// WriteFile or CloseHandle tells by failing.
struct FileBuffer {
    int fd = -1; // -1: the slot is free
    bool writing = false;
    uint8_t* bytes = nullptr;
    uint32_t capacity = 0;
    uint32_t held = 0;
    int64_t start = 0;
    int64_t position = 0;
    bool lostWrite = false;
};

// Two buffered files at once cover the plug-in (the archive and one output
// file); a host or test that opens more gets unbuffered files beyond them.
inline constexpr int kBufferedFiles = 4;

struct FileBuffers {
    FileBuffer slots[kBufferedFiles];
};

extern FileBuffers g_fileBuffers;

// The buffer of an open descriptor, or null when it has none.
inline FileBuffer* BufferOf(int fd) {
    for (FileBuffer& slot : g_fileBuffers.slots) {
        if (slot.fd == fd) return &slot;
    }
    return nullptr;
}

// Gives a freshly opened regular file a buffer of the size the tests' seam
// (g_fileBufferSizes) sets, when a slot and the memory are there.
void AttachBuffer(int fd, bool writing);
// Frees the buffer of a file about to be closed, writing out what it
// gathered first. False when written bytes were lost and not yet told.
bool DetachBuffer(FileBuffer& buffer);

// Reading through the read-ahead: ReadFile's bytes, without the seam. True
// with *delivered bytes (fewer only at the end of the file); false on an
// I/O error, the position then standing at the failing byte.
bool ReadBuffered(FileBuffer& buffer, uint8_t* out, DWORD count, DWORD* delivered);
// Moves the position the caller sees; the same result as lseek gives.
bool SeekBuffered(FileBuffer& buffer, int64_t distance, DWORD method, int64_t* newPosition);

// Writing through the gather buffer: the number of the count bytes taken
// (fewer when the file system refused them, or when bytes taken earlier
// were lost, which this call then tells).
DWORD WriteGathered(FileBuffer& buffer, const uint8_t* in, DWORD count);
// Writes out what is gathered; false when that failed (then lostWrite is set).
bool FlushGathered(FileBuffer& buffer);

// The plain transfers both sides share: until count bytes, the end of the
// file or an error, retrying interrupted calls.
DWORD ReadAll(int fd, uint8_t* out, DWORD count, bool* failed);
DWORD PreadAll(int fd, uint8_t* out, DWORD count, int64_t offset, bool* failed);
DWORD WriteAll(int fd, const uint8_t* in, DWORD count);
