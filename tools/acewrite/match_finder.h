// Hash chains over a buffer: for a position, the earlier positions that
// start with the same four bytes, nearest first, within a window, and the
// latest one that starts with the same three.
#pragma once

#include <cstdint>
#include <vector>

namespace acewrite {

// A match found at a position: length bytes equal those back bytes earlier.
struct MatchCandidate {
    uint32_t length;
    uint32_t back;
};

inline constexpr int kMaxCandidates = 32;

// Invariant: every position from floor_ below inserted_ is on its hash
// chain; prev of a position is only followed while it lies within window
// bytes of the position searched and not below floor_, so ring slots
// overwritten by newer positions are never read.
class MatchFinder {
public:
    // Matches reach at most window bytes back (a power of two); ringSize
    // (a power of two, at most window) need only cover the positions that
    // will ever be searched back from, and expectedEnd sizes the hash table.
    MatchFinder(uint32_t window, uint32_t ringSize, uint32_t expectedEnd);

    // The buffer searched is buffer[floor..end). It may move and grow
    // between calls as long as the bytes below the old end stay the same;
    // the floor never goes down.
    void Attach(const uint8_t* buffer, uint32_t floor, uint32_t end);

    // Puts every position below limit on its chain.
    void InsertUpTo(uint32_t limit);

    // Walks the chain of position p (inserting the positions before it),
    // looking at up to maxChain earlier positions; stores the matches of
    // growing length, at most maxLength long, and returns their number.
    // Stops at the first match of niceLength or more.
    int Find(uint32_t p, uint32_t maxLength, int maxChain, uint32_t niceLength, MatchCandidate* out);

private:
    const uint8_t* buffer_ = nullptr;
    uint32_t floor_ = 0;
    uint32_t end_ = 0;
    uint32_t window_;
    uint32_t ringMask_; // prev_ is a ring of this mask + 1 positions
    int hashBits_;      // head_ has 2^hashBits_ chains
    uint32_t inserted_ = 0;
    std::vector<int32_t> head_;
    std::vector<int32_t> head3_;
    std::vector<int32_t> prev_;
};

// The number of equal bytes at a and b, at most limit.
uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t limit);

} // namespace acewrite
