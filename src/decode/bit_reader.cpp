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

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

static_assert(kRefillBytes + 8 == kStartBytes, "a refill keeps two words and fills the rest");

namespace {

uint8_t* Bytes(const BitReader& bits) { return reinterpret_cast<uint8_t*>(bits.words); }

// Where the delivered bytes end, in stream offsets: a read that delivers
// anything moves the end to after its count of bytes. A read with a hole
// inside (a volume cut short before the next one) delivers fewer bytes than
// its span and so sets the end too early; its data is damaged either way.
void NoteDelivered(BitReader& bits, uint64_t at, uint32_t delivered) {
    if (delivered > 0) bits.dataEnd = at + delivered;
}

} // namespace

void RefillBits(BitReader& bits) {
    bits.wordIndex = static_cast<int16_t>(bits.wordIndex - kRefillWord);
    bits.base += 4 * kRefillWord;
    std::memcpy(Bytes(bits), Bytes(bits) + 4 * kRefillWord, 8);
    std::memset(Bytes(bits) + 8, 0, kRefillBytes);
    NoteDelivered(bits, bits.base + 8, bits.source.read(bits.source.context, Bytes(bits) + 8, kRefillBytes));
    bits.streamMade = false;
}

void SwapWordsPlain(const uint32_t* words, uint8_t* stream) {
    // Each word stored most significant byte first, two at a time.
    for (int i = 0; i < kBitWords; i += 2) {
        uint64_t pair = uint64_t{LoadWord(words, i)} << 32 | LoadWord(words, i + 1);
        if constexpr (std::endian::native == std::endian::little) pair = __builtin_bswap64(pair);
        std::memcpy(stream + 4 * i, &pair, 8);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same with one byte shuffle per 32 bytes, for CPUs with AVX2 (x86 is
// little-endian: each word's bytes reversed in place).
[[gnu::target("avx2")]] void SwapWordsAvx2(const uint32_t* words, uint8_t* stream) {
    const __m256i reversed = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, //
                                              3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const uint8_t* const bytes = reinterpret_cast<const uint8_t*>(words);
    static_assert(kStartBytes % 32 == 0, "the words fill whole 32-byte pieces");
    for (uint32_t at = 0; at < kStartBytes; at += 32) {
        const __m256i piece = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(stream + at), _mm256_shuffle_epi8(piece, reversed));
    }
}
#endif

namespace {

using SwapFunction = void (*)(const uint32_t*, uint8_t*);
SwapFunction g_swapWords = nullptr; // chosen on first use, for the process: it depends on the CPU alone

SwapFunction ChooseSwap() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SwapWordsAvx2;
#endif
    return SwapWordsPlain;
}

} // namespace

void SwapWords(const uint32_t* words, uint8_t* stream) {
    if (!g_swapWords) g_swapWords = ChooseSwap();
    g_swapWords(words, stream);
}

const uint8_t* StreamBytes(BitReader& bits) {
    if (!bits.streamMade) {
        SwapWords(bits.words, bits.stream);
        std::memset(bits.stream + kStartBytes, 0, kStreamSlack);
        bits.streamMade = true;
    }
    return bits.stream;
}

void StartBits(BitReader& bits, uint8_t* buffer, PackedSource source) {
    bits.words = reinterpret_cast<uint32_t*>(buffer);
    bits.source = source;
    bits.base = 0;
    bits.dataEnd = 0;
    std::memset(buffer, 0, kStartBytes);
    NoteDelivered(bits, 0, source.read(source.context, buffer, kStartBytes));
    bits.wordIndex = 0;
    bits.bitOffset = 0;
    bits.streamMade = false;
    ComputeWindow(bits);
}
