// The gather buffers behind files opened for writing, so that the
// extraction driver's pieces of 2 KiB and less cost a copy instead of a
// system call each. Only regular files get one; every other file, and
// every file opened when all slots are taken or no memory is left, works
// unbuffered, which behaves the same. Files opened for reading have none:
// the plug-in reads its archive through a read-ahead of its own, the same
// on every platform, and asks the file only for pieces of that size.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The bytes of one buffer: bytes [0, held) go to the file at the
// descriptor's position; lostWrite says that bytes a WriteFile took never
// reached the file, which the next WriteFile or CloseHandle tells by
// failing.
struct FileBuffer {
    int fd = -1; // -1: the slot is free
    uint8_t* bytes = nullptr;
    uint32_t capacity = 0;
    uint32_t held = 0;
    bool lostWrite = false;
};

// The plug-in writes one output file at a time; a host or test that opens
// more than these at once gets unbuffered files beyond them.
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

// Gives a regular file freshly opened for writing a buffer of the size the
// tests' seam (g_fileBufferSizes) sets, when a slot and the memory are there.
void AttachBuffer(int fd);
// Frees the buffer of a file about to be closed, writing out what it
// gathered first. False when written bytes were lost and not yet told.
bool DetachBuffer(FileBuffer& buffer);

// Writing through the gather buffer: the number of the count bytes taken
// (fewer when the file system refused them, or when bytes taken earlier
// were lost, which this call then tells).
DWORD WriteGathered(FileBuffer& buffer, const uint8_t* in, DWORD count);
// Writes out what is gathered; false when that failed (then lostWrite is set).
bool FlushGathered(FileBuffer& buffer);

// The plain transfers: until count bytes, the end of the file or an
// error, retrying interrupted calls.
DWORD ReadAll(int fd, uint8_t* out, DWORD count, bool* failed);
DWORD WriteAll(int fd, const uint8_t* in, DWORD count);
