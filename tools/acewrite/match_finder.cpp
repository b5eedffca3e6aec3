#include "acewrite/match_finder.h"

#include <bit>
#include <algorithm>
#include <cstring>

namespace acewrite {
namespace {

constexpr int kMaxHashBits = 20; // chains of positions with equal 4-byte hashes
constexpr int kMinHashBits = 12;
constexpr int kHash3Bits = 16; // the latest position of each 3-byte hash
constexpr uint32_t kChainBytes = 4;
constexpr uint32_t kShortBytes = 3;
constexpr uint32_t kShortReach = 8192; // back of the farthest new distance allowing length 3

uint32_t Load(const uint8_t* p, uint32_t count) {
    uint32_t v = 0;
    for (uint32_t k = 0; k < count; ++k) v |= uint32_t{p[k]} << (8 * k);
    return v;
}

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

MatchFinder::MatchFinder(uint32_t window, uint32_t ringSize, uint32_t expectedEnd)
    : window_(window), ringMask_(ringSize - 1),
      hashBits_(std::clamp(static_cast<int>(std::bit_width(expectedEnd)), kMinHashBits, kMaxHashBits)),
      head_(size_t{1} << hashBits_, -1), head3_(size_t{1} << kHash3Bits, -1), prev_(ringSize, -1) {}

void MatchFinder::Attach(const uint8_t* buffer, uint32_t floor, uint32_t end) {
    buffer_ = buffer;
    floor_ = floor;
    end_ = end;
    inserted_ = std::max(inserted_, floor);
}

// Positions are put on the chains once four bytes from them are known, so
// that a buffer that grows later never leaves one off.
void MatchFinder::InsertUpTo(uint32_t limit) {
    limit = std::min(limit, end_ >= kChainBytes ? end_ - kChainBytes + 1 : 0);
    for (; inserted_ < limit; ++inserted_) {
        const uint8_t* at = buffer_ + inserted_;
        head3_[(Load(at, kShortBytes) * 2654435761u) >> (32 - kHash3Bits)] = static_cast<int32_t>(inserted_);
        const uint32_t h = (Load(at, kChainBytes) * 2654435761u) >> (32 - hashBits_);
        prev_[inserted_ & ringMask_] = head_[h];
        head_[h] = static_cast<int32_t>(inserted_);
    }
}

int MatchFinder::Find(uint32_t p, uint32_t maxLength, int maxChain, uint32_t niceLength, MatchCandidate* out) {
    InsertUpTo(p);
    if (p + kShortBytes > end_ || maxLength < kShortBytes) return 0;
    int found = 0;
    uint32_t best = kShortBytes - 1;
    const uint8_t* here = buffer_ + p;
    // The nearest 3-byte match first, if it is near enough for a length of
    // 3 (a new distance of 8192 or more needs 4); the chain finds the longer ones.
    const int32_t near = head3_[(Load(here, kShortBytes) * 2654435761u) >> (32 - kHash3Bits)];
    if (near >= static_cast<int32_t>(floor_) && p - static_cast<uint32_t>(near) <= std::min(window_, kShortReach)) {
        const uint32_t length = MatchLength(here, buffer_ + near, maxLength);
        if (length > best) {
            best = length;
            out[found++] = {length, p - static_cast<uint32_t>(near)};
            if (length >= niceLength || length == maxLength) return found;
        }
    }
    if (p + kChainBytes > end_) return found;
    int32_t c = head_[(Load(here, kChainBytes) * 2654435761u) >> (32 - hashBits_)];
    for (int steps = 0; c >= static_cast<int32_t>(floor_) && steps < maxChain; ++steps) {
        const uint32_t back = p - static_cast<uint32_t>(c);
        if (back > window_) break;
        // The next candidate's bytes are fetched while this one is compared.
        const int32_t next = prev_[static_cast<uint32_t>(c) & ringMask_];
        if (next >= 0) __builtin_prefetch(buffer_ + next);
        const uint8_t* there = buffer_ + c;
        if (there[best] == here[best] && there[0] == here[0]) {
            const uint32_t length = MatchLength(here, there, maxLength);
            if (length > best) {
                best = length;
                out[found++] = {length, back};
                if (length >= niceLength || length == maxLength || found == kMaxCandidates) break;
            }
        }
        c = next;
    }
    return found;
}

} // namespace acewrite
