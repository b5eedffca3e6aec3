// Writes a bit stream as the decoder reads it: bits fill 32-bit words from
// bit 31 down, and each word is stored little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace acewrite {

class BitWriter {
public:
    // Appends the low `count` bits of value (count 0..32), highest first.
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            word_ = (word_ << 1) | ((value >> i) & 1u);
            if (++filled_ == 32) Emit();
        }
    }
    uint64_t BitCount() const { return bytes_.size() * 8 + static_cast<uint64_t>(filled_); }
    // The stream, its last word padded with zero bits.
    std::vector<uint8_t> Finish() {
        if (filled_ > 0) {
            word_ <<= 32 - filled_;
            filled_ = 32;
            Emit();
        }
        return std::move(bytes_);
    }

private:
    void Emit() {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(word_ >> (8 * i)));
        word_ = 0;
        filled_ = 0;
    }
    std::vector<uint8_t> bytes_;
    uint32_t word_ = 0;
    int filled_ = 0;
};

} // namespace acewrite
