// Block moves into and out of the dictionary ring (g_call.dictionary): the
// stored path appends its bytes, the compressed path copies decoded bytes out.
#pragma once

#include <cstdint>

// Appends count bytes at the ring's position, wrapping at its end; any count.
void AppendToDictionary(const uint8_t* source, uint32_t count);
// Copies count bytes (at most the ring's size) from ring index start on,
// wrapping at the ring's end.
void CopyFromDictionary(uint32_t start, uint32_t count, uint8_t* destination);
