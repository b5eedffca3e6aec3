// The custom mutation of the archive targets: libFuzzer's mutation, then
// the archive files of the input repaired (header_repair.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "targets.h"

// The custom mutation of an archive target: one part of the calls (chosen
// by the seed) is libFuzzer's mutation alone, so damaged headers stay in the
// corpus; the rest is repaired, some of it with entry CRCs too.
size_t MutateArchiveInput(uint8_t* data, size_t size, size_t maxSize, unsigned seed,
                          InputVolumes (*volumes)(const uint8_t* data, size_t size));
