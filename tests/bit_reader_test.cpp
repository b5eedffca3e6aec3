// The bit reader: bit order, the window invariant over any sequence of
// skips, the refill at word 1022, and loading from memory.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "support/decode_fixture.h"

namespace {

// The k bits of the stream from bit position pos on, first bit highest:
// each 4-byte group is a little-endian word read from bit 31 down.
uint32_t ReferenceBits(const std::vector<uint8_t>& stream, uint64_t pos, int k) {
    uint32_t value = 0;
    for (int b = 0; b < k; ++b, ++pos) {
        uint64_t word = pos / 32;
        int bit = 31 - static_cast<int>(pos % 32);
        uint64_t byte = word * 4 + static_cast<uint64_t>(bit / 8);
        uint32_t v = byte < stream.size() ? (stream[byte] >> (bit % 8)) & 1u : 0u;
        value = (value << 1) | v;
    }
    return value;
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

using BitReaderTest = DecodeFixture;

TEST_F(BitReaderTest, FirstBitIsBit7OfTheFourthByte) {
    LoadBits({0x01, 0x02, 0x03, 0x84, 0xF0, 0x00, 0x00, 0x00});
    EXPECT_EQ(0x84030201u, reader.window);
    EXPECT_EQ(1u, PeekBits(reader, 1));
    EXPECT_EQ(0x840u, PeekBits(reader, 12));
    SkipBits(reader, 4);
    EXPECT_EQ(0x40302010u, reader.window);
}

struct SkipCase {
    std::vector<int> skips;
    int wordIndex;
    int bitOffset;
};

class BitReaderSkips : public DecodeFixture, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(BitReaderSkips, PositionAndWindowFollowTheSkips) {
    std::vector<uint8_t> stream = RandomBytes(64, 7);
    LoadBits(stream);
    uint64_t pos = 0;
    for (int n : GetParam().skips) {
        SkipBits(reader, n);
        pos += static_cast<uint64_t>(n);
    }
    EXPECT_EQ(GetParam().wordIndex, reader.wordIndex);
    EXPECT_EQ(GetParam().bitOffset, reader.bitOffset);
    EXPECT_EQ(ReferenceBits(stream, pos, 32), reader.window);
    if (reader.bitOffset == 0) {
        uint32_t word;
        std::memcpy(&word, &stream[4 * static_cast<size_t>(reader.wordIndex)], 4);
        EXPECT_EQ(word, reader.window) << "on a word boundary the window is exactly the next word";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BitReaderSkips,
                         ::testing::Values(SkipCase{{0}, 0, 0},            // nothing consumed
                                           SkipCase{{21, 11}, 1, 0},       // ends exactly on a boundary
                                           SkipCase{{16, 16}, 1, 0},       //
                                           SkipCase{{21, 21, 21, 1}, 2, 0}, // two boundaries crossed
                                           SkipCase{{31}, 0, 31},          // last bit of a word
                                           SkipCase{{31, 1, 0}, 1, 0},     //
                                           SkipCase{{20, 20}, 1, 8}));

TEST_F(BitReaderTest, SkipOfZeroOnlyRecomputesTheWindow) {
    std::vector<uint8_t> stream = RandomBytes(64, 3);
    LoadBits(stream);
    SkipBits(reader, 13);
    const uint32_t window = reader.window;
    reader.window = ~window;
    SkipBits(reader, 0);
    EXPECT_EQ(window, reader.window);
    EXPECT_EQ(0, reader.wordIndex);
    EXPECT_EQ(13, reader.bitOffset);
}

// Random skips over the whole loaded stream: the window always shows the
// next 32 bits of the stream, up to and across the first refill.
TEST_F(BitReaderTest, WindowMatchesTheStreamThroughTheFirstRefill) {
    std::vector<uint8_t> stream = RandomBytes(kStartBytes, 11);
    LoadBits(stream);
    std::mt19937 random(5);
    uint64_t pos = 0;
    bool refilled = false;
    while (pos + 21 < 8 * uint64_t{kStartBytes} - 32) {
        int n = static_cast<int>(random() % 22);
        int before = reader.wordIndex;
        SkipBits(reader, n);
        pos += static_cast<uint64_t>(n);
        if (reader.wordIndex < before) {
            // Consumed bits reached the end of word 1021, that is stream byte 4088.
            EXPECT_EQ(4088u, pos / 8 - pos / 8 % 4);
            refilled = true;
        }
        ASSERT_EQ(ReferenceBits(stream, pos, 32), reader.window) << "at bit " << pos;
        ASSERT_LE(reader.wordIndex, 1021);
    }
    EXPECT_TRUE(refilled);
    // Bytes 4088..4095 were moved to words 0 and 1; nothing more arrived
    // (no packed data is open), so the rest reads as zeros.
    EXPECT_EQ(0, std::memcmp(call.bitBuffer, &stream[4088], 8));
    for (uint32_t i = 8; i < kStartBytes; ++i) ASSERT_EQ(0, call.bitBuffer[i]);
}

// A source longer than the buffer: each refill continues it where the
// last read ended, so the window follows the whole stream, and past its
// end reads zeros.
TEST_F(BitReaderTest, RefillsContinueTheSource) {
    std::vector<uint8_t> stream = RandomBytes(3 * kStartBytes + 100, 12);
    MemorySource memorySource{stream.data(), static_cast<uint32_t>(stream.size())};
    StartBits(reader, call.bitBuffer, FromMemory(memorySource));
    std::mt19937 random(6);
    uint64_t pos = 0;
    int refills = 0;
    while (pos < 8 * uint64_t{stream.size()} + 64) {
        const int n = static_cast<int>(random() % 22);
        const int before = reader.wordIndex;
        SkipBits(reader, n);
        pos += static_cast<uint64_t>(n);
        if (reader.wordIndex < before) ++refills;
        ASSERT_EQ(ReferenceBits(stream, pos, 32), reader.window) << "at bit " << pos;
    }
    EXPECT_GE(refills, 3);
}

// The byte-ordered view: byte i holds stream bits 8i..8i+7, first bit
// highest, and the AVX2 form gives the same bytes as the plain one.
TEST(StreamOrder, BytesFollowTheBitStream) {
    const std::vector<uint8_t> packed = RandomBytes(kStartBytes, 13);
    std::vector<uint8_t> plain(kStartBytes);
    SwapWordsPlain(packed.data(), plain.data());
    for (uint32_t i = 0; i < kStartBytes; ++i) ASSERT_EQ(ReferenceBits(packed, 8 * uint64_t{i}, 8), plain[i]) << i;
#if defined(__x86_64__) || defined(__i386__)
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this CPU";
    std::vector<uint8_t> shuffled(kStartBytes);
    SwapWordsAvx2(packed.data(), shuffled.data());
    EXPECT_EQ(plain, shuffled);
#endif
}

struct MemoryCase {
    uint32_t length;
};

class BitReaderFromMemory : public DecodeFixture, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(BitReaderFromMemory, CopiesAtMostTheBufferAndResetsThePosition) {
    const MemoryCase& c = GetParam();
    std::vector<uint8_t> previous = RandomBytes(kStartBytes, 1);
    std::memcpy(call.bitBuffer, previous.data(), kStartBytes);
    reader.words = call.bitBuffer;
    reader.wordIndex = 500;
    reader.bitOffset = 9;
    std::vector<uint8_t> source = RandomBytes(5000, 2);

    MemorySource memorySource{source.data(), c.length};
    StartBits(reader, call.bitBuffer, FromMemory(memorySource));

    EXPECT_EQ(0, reader.wordIndex);
    EXPECT_EQ(0, reader.bitOffset);
    const uint32_t copied = std::min(c.length, kStartBytes);
    for (uint32_t i = 0; i < kStartBytes; ++i) {
        // The bytes beyond the copied ones read as zeros.
        uint8_t expected = i < copied ? source[i] : 0;
        ASSERT_EQ(expected, call.bitBuffer[i]) << "byte " << i;
    }
    uint32_t first;
    std::memcpy(&first, call.bitBuffer, 4);
    EXPECT_EQ(first, reader.window);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitReaderFromMemory,
                         ::testing::Values(MemoryCase{0}, MemoryCase{3}, MemoryCase{100}, MemoryCase{4096},
                                           MemoryCase{5000}));

} // namespace
