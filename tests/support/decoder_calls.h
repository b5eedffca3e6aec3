// The decoder's two forms driven call by call on the same packed bytes,
// and what each call leaves behind, for comparing them: shared by the
// forms test and the forms fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/decoder.h"

// What one decoding call leaves in the decoder and its ring.
struct DecoderCall {
    int produced;
    int blockSymbolsLeft;
    uint32_t position;
    int wordIndex;
    int bitOffset;
    uint32_t window;
    uint32_t distances[4];
    int index;
    bool errorFlag;
    std::vector<uint8_t> bytes; // what the call put into the ring

    bool operator==(const DecoderCall&) const = default;
};

// Starts an LZ77 entry on packed (read from memory) with the decoder, whose
// call state must be freshly prepared, and decodes with one form, one call
// per limit, until total bytes are produced or the limits run out.
//
// With wholeRing (4 MiB written and copied, too slow for fuzzing): before
// the start the ring is filled with leftovers, the same for both forms, so
// that a damaged stream that reads bytes never written must find zeros in
// both; and a last record holds the whole ring, where a form that wrote
// beyond what it produced (a word copy running past a match) differs even
// when no later call read those bytes back.
//
// With stopPastData, no call follows one that left the reader beyond the
// packed bytes and their read-ahead: from there on a stream decodes zeros
// that belong to no data, and an entry stops there as damaged.
std::vector<DecoderCall> DecodeCalls(Decoder& d, const std::vector<uint8_t>& packed, bool plain,
                                     const std::vector<int>& limits, size_t total, bool wholeRing,
                                     bool stopPastData);
