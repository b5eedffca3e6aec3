// The bit reader over the call state's bit buffer. The buffer holds packed
// bytes exactly as read; a word is assembled little-endian when it is used,
// so the same bytes give the same bits on any host.
//
// Bytes that a read does not deliver (the entry's packed data ended, a
// volume was declined or cut short) read as zeros: the area is cleared
// before each read. A valid stream never consumes them; a damaged one then
// decodes zeros instead of whatever the buffer held before, which for a
// fresh call state is the allocator's leftovers from the host's memory.
#include "decode/bit_reader.h"

#include <bit>
#include <cstring>

#include "archive/archive_file.h"
#include "archive/call_state.h"

static_assert(kStartBytes == kBitBufferSize, "the bit reader's words fill the call state's bit buffer");
static_assert(kRefillBytes + 8 == kStartBytes, "a refill keeps two words and fills the rest");

BitReader g_bits;

namespace {

uint32_t Word(int index) {
    uint32_t word;
    std::memcpy(&word, g_bits.words + index, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
    return word;
}

void ComputeWindow() {
    // A shift by 32 is not defined, so the second word contributes only
    // when part of the first has been consumed.
    g_bits.window = Word(g_bits.wordIndex) << g_bits.bitOffset;
    if (g_bits.bitOffset != 0) g_bits.window |= Word(g_bits.wordIndex + 1) >> (32 - g_bits.bitOffset);
}

void ResetPosition() {
    g_bits.wordIndex = 0;
    g_bits.bitOffset = 0;
    ComputeWindow();
}

uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(g_bits.words); }

} // namespace

void SkipBits(int n) {
    // n <= 21 and bitOffset <= 31, so this advances by at most one word and
    // the test for exactly kRefillWord sees every crossing.
    int offset = g_bits.bitOffset + n;
    g_bits.wordIndex = static_cast<int16_t>(g_bits.wordIndex + (offset >> 5));
    g_bits.bitOffset = static_cast<int16_t>(offset & 31);
    if (g_bits.wordIndex == kRefillWord) RefillBits();
    ComputeWindow();
}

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
