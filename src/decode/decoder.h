// The decoder context: everything the entry data stream, the LZ77 decoder
// and the comment decoder keep between calls, in one record. It works in
// the call state it is bound to (the dictionary ring, the bit buffer, the
// host's CRC and reports); the exports own one instance, bound to their
// one call state.
#pragma once

#include "core/call_state.h"
#include "decode/bit_reader.h"
#include "decode/code_table.h"
#include "decode/entry_stream.h"
#include "decode/lz77.h"

struct Decoder {
    CallState* call;
    BitReader bits;
    SortScratch sort;
    Lz77Decoder lz;
    DistanceHistory history;
    EntryStream entry;
};
