// The method-1 encoder: LZ77 over hash chains, with lazy matching or
// optimal parsing by estimated bit costs, all four repeat distances, and
// blocks of up to 32767 symbols with two transmitted prefix codes of at
// most 11 bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace acewrite {

struct Method1Options {
    // Ring size exponent, 10..22 (the file header's parameters carry
    // dictionaryBits - 10). A new distance d copies from d + 1 bytes back,
    // so d reaches 2^dictionaryBits - 1 and a copy at most the whole ring.
    int dictionaryBits = 22;
    // 1 (fastest) .. 9 (smallest): how far the match search looks.
    int effort = 6;
};

// Compresses data. history holds the bytes that precede data in the
// decoder's ring (the earlier entries of a solid archive); matches may
// reach into its last 2^dictionaryBits bytes. A call whose history ends
// with the previous call's history and data (the next entry of a solid
// archive) goes on with that call's hash chains. Safe to call from several
// threads at once.
// Throws std::invalid_argument for options out of range or 1 GiB of data.
std::vector<uint8_t> CompressMethod1(std::span<const uint8_t> history, std::span<const uint8_t> data,
                                     const Method1Options& options = {});

} // namespace acewrite
