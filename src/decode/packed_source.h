// Where the decoder's packed bytes come from: a function and its context,
// handed to it when an entry (or a comment) starts. The extraction side
// binds it to the archive's packed-data reader; comments and tests read
// from memory.
#pragma once

#include <cstdint>

struct PackedSource {
    // Up to count bytes placed at destination; fewer (0 at the end) when the
    // packed data ends or cannot be read further. Bytes not delivered are
    // left as they are.
    uint32_t (*read)(void* context, uint8_t* destination, uint32_t count);
    void* context;
    // For a source with a buffer of its own, else null: the next count
    // bytes where the source holds them, consumed, *bytes pointing at them
    // until the source is used again; 0 and nothing consumed when it does
    // not hold them all (read then copies them). The lead bytes before them
    // are held too, readable at *bytes - lead (the source's bytes there,
    // whatever was delivered of them).
    uint32_t (*view)(void* context, uint32_t count, uint32_t lead, const uint8_t** bytes);
};

// Packed bytes in memory: the left bytes from next on.
struct MemorySource {
    const uint8_t* next;
    uint32_t left;
};

// A source reading memory from its position on; memory outlives its use.
PackedSource FromMemory(MemorySource& memory);
