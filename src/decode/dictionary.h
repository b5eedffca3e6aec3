// Block moves into and out of the dictionary ring (the call state's): the
// stored path appends its bytes, the compressed path copies decoded bytes out.
#pragma once

#include <cstdint>

#include "core/call_state.h"

// Appends count bytes at the ring's position, wrapping at its end; any count.
void AppendToDictionary(Dictionary& ring, const uint8_t* source, uint32_t count);
// Clears the bytes of count (at most the ring's size) from ring index start
// on that this call state has not written, and counts them written; start
// is at most the written count.
void ClearUnwritten(Dictionary& ring, uint32_t start, uint32_t count);
// Counts the ring written up to index end (exclusive), or all of it.
inline void NoteWritten(Dictionary& ring, uint32_t end) {
    if (end > ring.written) ring.written = end;
}
// Copies count bytes (at most the ring's size) from ring index start on,
// wrapping at the ring's end.
void CopyFromDictionary(const Dictionary& ring, uint32_t start, uint32_t count, uint8_t* destination);
