// The entry data stream: the unpacked bytes of one entry, chunk by chunk,
// with the running CRC through the host.
#pragma once

#include <cstdint>

#include "decode/packed_source.h"

struct Decoder;

inline constexpr uint8_t kMethodStored = 0;
inline constexpr uint8_t kMethodLz77 = 1;
// The longest match, kept free below a compressed read's count so that its
// last symbol always fits.
inline constexpr uint32_t kMatchReserve = 259;
inline constexpr uint32_t kStoredPiece = 2048; // packed bytes per read of a stored entry
inline constexpr uint32_t kMaxReadCount = 32768;

// What the decoder needs to know of an entry.
struct EntryParameters {
    uint8_t method;
    uint32_t unpackedSize;
    int dictionaryBits; // the ring size the entry's matches may reach back: 2^dictionaryBits
    bool solid;         // the ring carries over from the entry before
    // Named in reports of the entry; read when a report is made, so it may
    // change meanwhile (a continuation header's name).
    const char* name;
};

struct EntryStream {
    // Unpacked bytes not yet delivered. Unsigned, so entries of 2 GiB and
    // more decode; a damaged stream still stops once it reaches 0.
    uint32_t remaining;
    uint32_t runningCrc;
    // The method the entry started with. A continuation header in the next
    // volume replaces the header record, and nothing checks that it
    // continues the same entry: were its method followed, a stored start
    // could go on through a bit reader never started.
    uint8_t method;
    const char* name;
    PackedSource source; // the stored path's; the compressed path's is the bit reader's
    bool solid;          // the ring carries over, so stored bytes enter it too
    // The compressed path's bytes delivered so far, and whether it found the
    // entry damaged (decoding on past its packed data, or far more bytes
    // than its bits can make): it then delivers nothing more, and the entry
    // counts as failing its CRC whatever the CRC says.
    uint64_t delivered;
    bool damaged;
};

// Prepares the entry; may report 5 and set errorFlag.
void StartEntryData(Decoder& d, const EntryParameters& entry, PackedSource source);
// Bytes placed at buffer (count above 259, at most 32768); 0 at the end.
uint32_t ReadEntryData(Decoder& d, uint8_t* buffer, uint32_t count);
// The same bytes, left where they are when the source holds a stored
// piece already or the ring a decoded one: *bytes points at them (at
// buffer, or in the source's buffer or the ring until the entry is read
// again).
uint32_t ReadEntryBytes(Decoder& d, uint8_t* buffer, uint32_t count, const uint8_t** bytes);
uint32_t ReadStored(Decoder& d, uint8_t* buffer, uint32_t count);
// ReadStored without the copy where the source's view has the piece.
uint32_t ViewStored(Decoder& d, uint8_t* buffer, uint32_t count, const uint8_t** bytes);
// The entry's next decoded bytes, left in the ring where they lie in one
// piece there, else copied to buffer.
uint32_t ViewCompressed(Decoder& d, uint8_t* buffer, uint32_t count, const uint8_t** bytes);
