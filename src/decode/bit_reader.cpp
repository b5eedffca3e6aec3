// The bit reader over a buffer of kStartBytes. The buffer holds packed
// bytes exactly as read; a word is assembled little-endian when it is used,
// so the same bytes give the same bits on any host.
//
// Bytes that a read does not deliver (the entry's packed data ended, a
// volume was declined or cut short) read as zeros: the area is cleared
// before each read. A valid stream never consumes them; a damaged one then
// decodes zeros instead of whatever the buffer held before (earlier packed
// bytes of the call), so what it delivers depends on its own bytes alone.
#include "decode/bit_reader.h"

#include <cstring>

static_assert(kRefillBytes + 8 == kStartBytes, "a refill keeps two words and fills the rest");

namespace {

uint8_t* Bytes(const BitReader& bits) { return reinterpret_cast<uint8_t*>(bits.words); }

} // namespace

void RefillBits(BitReader& bits) {
    bits.wordIndex = static_cast<int16_t>(bits.wordIndex - kRefillWord);
    std::memcpy(Bytes(bits), Bytes(bits) + 4 * kRefillWord, 8);
    std::memset(Bytes(bits) + 8, 0, kRefillBytes);
    bits.source.read(bits.source.context, Bytes(bits) + 8, kRefillBytes);
}

void StartBits(BitReader& bits, uint8_t* buffer, PackedSource source) {
    bits.words = reinterpret_cast<uint32_t*>(buffer);
    bits.source = source;
    std::memset(buffer, 0, kStartBytes);
    source.read(source.context, buffer, kStartBytes);
    bits.wordIndex = 0;
    bits.bitOffset = 0;
    ComputeWindow(bits);
}
