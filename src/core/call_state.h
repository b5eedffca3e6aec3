// The call state: what one call of the plug-in works in. Prepared and
// released by the exports (plugin/), which own its one instance; every
// layer below takes it by reference.
#pragma once

#include <cstdint>

#include "core/header_record.h"
#include "platform/platform.h"

struct HostServices;

inline constexpr uint32_t kArchivePathSize = 512;
inline constexpr uint32_t kBitBufferSize = 4096;     // bit reader words; stored-entry staging
inline constexpr uint32_t kReadBufferSize = 1024;    // archive search window
inline constexpr uint32_t kOutputChunkSize = 2048;   // one piece of entry data
inline constexpr uint32_t kHeaderBufferSize = 2040;  // first bytes of a header after its prefix
inline constexpr uint32_t kHeaderScratchSize = 1024; // header bytes beyond 2040, verified only
inline constexpr int kMaxDictionaryBits = 22;
// The archive's read-ahead: into and out of the system's file cache, reads
// of 64 KiB cost little more per byte than larger ones, and one ReadFile a
// header or a 2 KiB piece costs several times the copy (most of all under
// an emulated Windows). The only one: files opened for reading have no
// buffer of the platform's own, on POSIX as on Windows.
inline constexpr uint32_t kReadAheadSize = 64 * 1024;
// A refill after a move over this many unread bytes or more takes only
// this much: a listing that moves over an entry's data of that size to the
// next header reads little more than the header there before it moves on
// by as much again. The refill after that, when the entry's data is read
// after all, reads the whole buffer; so do those after short moves, which
// pass over the bytes of small entries that a whole buffer holds many of.
inline constexpr uint32_t kJumpRefillSize = 4096;
// The output buffer: an output file's pieces go to WriteFile in writes of
// this size instead of one a 2 KiB piece, for the same reason; into the
// file cache one WriteFile a piece costs far more than the copy. The only
// one: the platform gathers no writes of its own, on POSIX as on Windows.
inline constexpr uint32_t kOutputBufferSize = 64 * 1024;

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

// The read-ahead of the open archive file (archive/archive_reads.cpp). The
// reader sees the file at position; bytes [0, held) of bytes are the file's
// bytes at [start, start + held), and a read that finds its bytes there
// costs a copy. Any other read refills the buffer with one ReadFile of
// capacity bytes at position, or of at most kJumpRefillSize when the last
// move over unread bytes out of the held ones (skipped, cleared by the
// refill) was as long as that, or, when it asks for capacity bytes or
// more, goes straight into the caller's buffer. filePosition is where the handle stands
// (kUnknownPosition after a failed call); a read elsewhere moves it first.
// capacity is 0 when no memory was had for the buffer: every read then
// goes to the file.
struct ReadAhead {
    uint8_t* bytes;
    uint32_t capacity;
    uint32_t held;
    int64_t start;
    int64_t position;
    int64_t filePosition;
    uint32_t skipped;
};

inline constexpr int64_t kUnknownPosition = -1;

// The pieces of the output file being written (extract/output_file.cpp):
// bytes [0, held) of bytes follow what WriteFile has taken of the file so
// far; held is 0 between files. capacity is 0 when no memory was had for
// the buffer: every piece then goes to the file as it comes.
struct OutputBuffer {
    uint8_t* bytes;
    uint32_t capacity;
    uint32_t held;
};

struct CallState {
    // The plug-in's copy of the host's services and its archive path
    // (kArchivePathSize bytes, the name of the volume open or last open);
    // both outlive the call.
    const HostServices* host;
    char* archivePath;
    // Five fixed buffers and the ring, obtained when the state is prepared.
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
    HeaderRecord header;
    HANDLE archiveFile = INVALID_HANDLE_VALUE; // the open volume
    ReadAhead readAhead;
    OutputBuffer output;
    bool solid; // flag 0x8000 of the archive header found last
};

inline constexpr int16_t kNoVolumeYet = -2; // below every volume number

// Binds the host and the archive path, then obtains the five buffers, the
// dictionary, the read-ahead and the output buffer. False (with errorFlag
// set) when a buffer or even the smallest usable dictionary cannot be had;
// what was obtained stays held until ReleaseCallState. A read-ahead or an
// output buffer that cannot be had leaves the archive read straight from
// the file, and the pieces written to it as they come, which gives the
// same bytes.
bool PrepareCallState(CallState& call, const HostServices& host, char* archivePath);
// Frees whatever is held; harmless when nothing or only part is held.
void ReleaseCallState(CallState& call);
