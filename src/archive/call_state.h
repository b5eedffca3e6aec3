// The per-call working state shared by the archive reader and the decoders:
// five fixed buffers, the LZ77 ring, the error flag and the unread packed
// count. One instance; prepared and released by the entry points (plugin/).
#pragma once

#include <cstdint>

inline constexpr uint32_t kBitBufferSize = 4096;     // bit reader words; stored-entry staging
inline constexpr uint32_t kReadBufferSize = 1024;    // archive search window
inline constexpr uint32_t kOutputChunkSize = 2048;   // one piece of entry data
inline constexpr uint32_t kHeaderBufferSize = 2040;  // first bytes of a header after its prefix
inline constexpr uint32_t kHeaderScratchSize = 1024; // header bytes beyond 2040, verified only
inline constexpr int kMaxDictionaryBits = 22;

// The LZ77 ring. Invariant while held: size == 1 << bits, mask == size - 1,
// position < size. Never cleared; what carries over is decided per entry.
// Once the first entry has started: bytes [0, written) have been written in
// this call state, and position <= written (the ring fills from 0 up).
struct Dictionary {
    uint8_t* data;
    int16_t bits;
    uint32_t size;
    uint32_t mask;
    uint32_t position;
    bool fresh; // set when obtained, cleared when the first entry starts
    uint32_t written;
};

struct CallState {
    uint8_t* bitBuffer;
    uint8_t* readBuffer;
    uint8_t* outputChunk;
    uint8_t* headerBuffer;
    uint8_t* headerScratch;
    Dictionary dictionary;
    // Set by every failure after which the call does no further work on the
    // archive; cleared only when the call state is prepared again.
    bool errorFlag;
    uint32_t packedLeft; // packed bytes of the block read last not yet read
    // The volume number the walk went on to last (kNoVolumeYet before the
    // first change of volume): each change must go to a higher one.
    int16_t volumeReached;
};

inline constexpr int16_t kNoVolumeYet = -2; // below every volume number

extern CallState g_call;
