// The check values of an archive's headers recomputed after a mutation, so
// that mutated fields reach the code behind the header check (the decoder,
// the extraction driver) instead of ending the walk at the first header.
#pragma once

#include <cstddef>
#include <cstdint>

// Walks the blocks of one archive file from its archive header (the first
// signature) and rewrites each header's check value. With entryCrc, a
// stored entry held whole in this file also gets the CRC of its bytes.
void RepairArchive(uint8_t* data, size_t size, bool entryCrc);
