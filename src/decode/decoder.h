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

//   call     the call state it works in; set once, before any use
//   bits     on the call state's bit buffer from the start of an LZ77 entry
//            or a comment on; its source is the one that start was handed
//   sort     scratch of the table reads and builds; nothing reads it between them
//   lz       the current block's tables and counts; blockSymbolsLeft 0 means
//            a block header comes next (so after every LZ77 entry start)
//   history  the last four distances, all 0 when an entry starts
//   entry    the entry started last: what it still owes and its running CRC
struct Decoder {
    CallState* call;
    BitReader bits;
    SortScratch sort;
    Lz77Decoder lz;
    DistanceHistory history;
    EntryStream entry;
};
