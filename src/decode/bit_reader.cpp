// The bit reader over a buffer of kStartBytes. The buffer holds packed
// bytes exactly as read; a word is assembled little-endian when it is used,
// so the same bytes give the same bits on any host.
//
// Bytes that a read does not deliver (the entry's packed data ended, a
// volume was declined or cut short) read as zeros: the area is cleared
// before each read. A valid stream never consumes them; a damaged one then
// decodes zeros instead of whatever the buffer held before (earlier packed
// bytes of the call), so what it delivers depends on its own bytes alone.
//
// Where the source holds the bytes itself (the archive's read-ahead), the
// words are read where they lie instead: a start takes a view of its
// kStartBytes, a refill one of its kRefillBytes with the two kept words
// before it, which the source's bytes there must equal. They do whenever
// the view follows the words before it in the source's buffer, and then
// the words are exactly the ones the copy would make; otherwise (the
// buffer was refilled or a volume changed since, or the words before held
// zeros for bytes not delivered) the refill copies. A view covers only
// bytes the source delivers in full, so no zeros are ever needed in one.
#include "decode/bit_reader.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kKeptBytes = 4 * (kBitWords - kRefillWord); // the two words a refill keeps
static_assert(kRefillBytes + kKeptBytes == kStartBytes, "a refill keeps two words and fills the rest");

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
    bits.streamMade = false;
    const uint8_t* const kept = bits.words + 4 * kRefillWord;
    const PackedSource& source = bits.source;
    const uint8_t* viewed = nullptr;
    const bool held =
        source.view != nullptr && source.view(source.context, kRefillBytes, kKeptBytes, &viewed) == kRefillBytes;
    if (held && std::memcmp(viewed - kKeptBytes, kept, kKeptBytes) == 0) {
        bits.words = viewed - kKeptBytes;
        NoteDelivered(bits, bits.base + kKeptBytes, kRefillBytes);
        return;
    }
    // The kept words lie at the buffer's end or in the source's buffer,
    // which the read below may refill: they are moved first.
    std::memcpy(bits.buffer, kept, kKeptBytes);
    bits.words = bits.buffer;
    uint32_t delivered = kRefillBytes;
    if (held) {
        std::memcpy(bits.buffer + kKeptBytes, viewed, kRefillBytes);
    } else {
        std::memset(bits.buffer + kKeptBytes, 0, kRefillBytes);
        delivered = source.read(source.context, bits.buffer + kKeptBytes, kRefillBytes);
    }
    NoteDelivered(bits, bits.base + kKeptBytes, delivered);
}

void SwapWordsPlain(const uint8_t* words, uint8_t* stream) {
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
[[gnu::target("avx2")]] void SwapWordsAvx2(const uint8_t* words, uint8_t* stream) {
    const __m256i reversed = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, //
                                              3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    static_assert(kStartBytes % 32 == 0, "the words fill whole 32-byte pieces");
    for (uint32_t at = 0; at < kStartBytes; at += 32) {
        const __m256i piece = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(stream + at), _mm256_shuffle_epi8(piece, reversed));
    }
}
#endif

namespace {

using SwapFunction = void (*)(const uint8_t*, uint8_t*);
SwapFunction g_swapWords = nullptr; // chosen on first use, for the process: it depends on the CPU alone

SwapFunction ChooseSwap() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SwapWordsAvx2;
#endif
    return SwapWordsPlain;
}

} // namespace

void SwapWords(const uint8_t* words, uint8_t* stream) {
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
    bits.buffer = buffer;
    bits.source = source;
    bits.base = 0;
    bits.dataEnd = 0;
    const uint8_t* viewed = nullptr;
    if (source.view != nullptr && source.view(source.context, kStartBytes, 0, &viewed) == kStartBytes) {
        bits.words = viewed;
        NoteDelivered(bits, 0, kStartBytes);
    } else {
        bits.words = buffer;
        std::memset(buffer, 0, kStartBytes);
        NoteDelivered(bits, 0, source.read(source.context, buffer, kStartBytes));
    }
    bits.wordIndex = 0;
    bits.bitOffset = 0;
    bits.streamMade = false;
    ComputeWindow(bits);
}
