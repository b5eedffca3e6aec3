// The method-1 encoder: LZ77 with hash chains and lazy matching, blocks
// with two transmitted prefix codes of at most 11 bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace acewrite {

struct Method1Options {
    int dictionaryBits = 22; // matches reach at most 2^dictionaryBits - 1 bytes back... (see method1.cpp)
};

// Compresses data. history holds the bytes that precede data in the
// decoder's ring (the earlier entries of a solid archive); matches may
// reach into it.
std::vector<uint8_t> CompressMethod1(std::span<const uint8_t> history, std::span<const uint8_t> data,
                                     const Method1Options& options = {});

} // namespace acewrite
