// The bench's pseudo-random numbers: splitmix64 and integer-only helpers,
// so that a seed gives the same bytes with every compiler and C library.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0).
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
    // lo .. hi inclusive.
    uint32_t Between(uint32_t lo, uint32_t hi) { return lo + Below(hi - lo + 1); }
    bool Percent(uint32_t p) { return Below(100) < p; }

private:
    uint64_t state_;
};

// Picks ranks 0 .. n-1 with probability proportional to 1 / (rank + 1),
// the shape of word frequencies in natural text.
class ZipfPicker {
public:
    explicit ZipfPicker(uint32_t n) {
        cumulative_.reserve(n);
        uint64_t total = 0;
        for (uint32_t rank = 0; rank < n; ++rank) {
            total += (uint64_t{1} << 32) / (rank + 1);
            cumulative_.push_back(total);
        }
    }
    uint32_t Pick(Random& random) const {
        uint64_t u = random.Next() % cumulative_.back();
        uint32_t lo = 0, hi = static_cast<uint32_t>(cumulative_.size()) - 1;
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            if (cumulative_[mid] > u) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    }

private:
    std::vector<uint64_t> cumulative_;
};

} // namespace bench
