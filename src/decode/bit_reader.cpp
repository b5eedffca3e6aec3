// The bit reader over the call state's bit buffer. The buffer holds packed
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

#include "archive/archive_file.h"
#include "archive/call_state.h"

static_assert(kStartBytes == kBitBufferSize, "the bit reader's words fill the call state's bit buffer");
static_assert(kRefillBytes + 8 == kStartBytes, "a refill keeps two words and fills the rest");

BitReader g_bits;

namespace {

void ResetPosition() {
    g_bits.wordIndex = 0;
    g_bits.bitOffset = 0;
    ComputeWindow();
}

uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(g_bits.words); }

} // namespace

void RefillBits() {
    g_bits.wordIndex = static_cast<int16_t>(g_bits.wordIndex - kRefillWord);
    std::memcpy(Bytes(), Bytes() + 4 * kRefillWord, 8);
    std::memset(Bytes() + 8, 0, kRefillBytes);
    ReadPacked(Bytes() + 8, kRefillBytes);
}

void StartBits() {
    g_bits.words = reinterpret_cast<uint32_t*>(g_call.bitBuffer);
    std::memset(Bytes(), 0, kStartBytes);
    ReadPacked(Bytes(), kStartBytes);
    ResetPosition();
}

void StartBitsFromMemory(const uint8_t* source, uint32_t length) {
    g_bits.words = reinterpret_cast<uint32_t*>(g_call.bitBuffer);
    if (!g_call.errorFlag) {
        const uint32_t copied = length < kStartBytes ? length : kStartBytes;
        std::memcpy(Bytes(), source, copied);
        std::memset(Bytes() + copied, 0, kStartBytes - copied);
    }
    ResetPosition();
}
