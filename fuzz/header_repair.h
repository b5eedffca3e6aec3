// Mutation that keeps archives readable: libFuzzer's mutation, then the
// check value of every block header recomputed, so that mutated fields reach
// the code behind the header check (the decoder, the extraction driver)
// instead of ending the walk at the first header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "targets.h"

// Walks the blocks of one archive file from its archive header (the first
// signature) and rewrites each header's check value. With entryCrc, a
// stored entry held whole in this file also gets the CRC of its bytes.
void RepairArchive(uint8_t* data, size_t size, bool entryCrc);

// The custom mutation of an archive target: one part of the calls (chosen
// by the seed) is libFuzzer's mutation alone, so damaged headers stay in the
// corpus; the rest is repaired, some of it with entry CRCs too.
size_t MutateArchiveInput(uint8_t* data, size_t size, size_t maxSize, unsigned seed,
                          InputVolumes (*volumes)(const uint8_t* data, size_t size));
