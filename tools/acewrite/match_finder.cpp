#include "acewrite/match_finder.h"

#include <bit>
#include <cstring>

namespace acewrite {
namespace {

constexpr int kHashBits = 20;
constexpr uint32_t kHashedBytes = 3;

} // namespace

uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            // Little-endian loads: the first differing byte is the lowest.
            if constexpr (std::endian::native == std::endian::little) {
                return n + static_cast<uint32_t>(std::countr_zero(x ^ y)) / 8;
            }
            break;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

MatchFinder::MatchFinder(const uint8_t* buffer, uint32_t end, uint32_t window)
    : buffer_(buffer), end_(end), window_(window), head_(size_t{1} << kHashBits, -1), prev_(window, -1) {}

uint32_t MatchFinder::Hash(uint32_t p) const {
    const uint32_t v = buffer_[p] | uint32_t{buffer_[p + 1]} << 8 | uint32_t{buffer_[p + 2]} << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
}

void MatchFinder::InsertUpTo(uint32_t limit) {
    if (limit + kHashedBytes > end_) limit = end_ >= kHashedBytes ? end_ - kHashedBytes + 1 : 0;
    for (; inserted_ < limit; ++inserted_) {
        const uint32_t h = Hash(inserted_);
        prev_[inserted_ & (window_ - 1)] = head_[h];
        head_[h] = static_cast<int32_t>(inserted_);
    }
}

int MatchFinder::Find(uint32_t p, uint32_t maxLength, int maxChain, uint32_t niceLength, MatchCandidate* out) {
    InsertUpTo(p);
    if (p + kHashedBytes > end_ || maxLength < kHashedBytes) return 0;
    int found = 0;
    uint32_t best = kHashedBytes - 1;
    const uint8_t* here = buffer_ + p;
    int32_t c = head_[Hash(p)];
    for (int steps = 0; c >= 0 && steps < maxChain; ++steps) {
        const uint32_t back = p - static_cast<uint32_t>(c);
        if (back > window_) break;
        const uint8_t* there = buffer_ + c;
        if (there[best] == here[best] && there[0] == here[0]) {
            const uint32_t length = MatchLength(here, there, maxLength);
            if (length > best) {
                best = length;
                out[found++] = {length, back};
                if (length >= niceLength || length == maxLength || found == kMaxCandidates) break;
            }
        }
        c = prev_[static_cast<uint32_t>(c) & (window_ - 1)];
    }
    return found;
}

} // namespace acewrite
