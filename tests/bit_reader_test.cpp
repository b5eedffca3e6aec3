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
    EXPECT_EQ(0x84030201u, g_bits.window);
    EXPECT_EQ(1u, PeekBits(1));
    EXPECT_EQ(0x840u, PeekBits(12));
    SkipBits(4);
    EXPECT_EQ(0x40302010u, g_bits.window);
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
        SkipBits(n);
        pos += static_cast<uint64_t>(n);
    }
    EXPECT_EQ(GetParam().wordIndex, g_bits.wordIndex);
    EXPECT_EQ(GetParam().bitOffset, g_bits.bitOffset);
    EXPECT_EQ(ReferenceBits(stream, pos, 32), g_bits.window);
    if (g_bits.bitOffset == 0) {
        uint32_t word;
        std::memcpy(&word, &stream[4 * static_cast<size_t>(g_bits.wordIndex)], 4);
        EXPECT_EQ(word, g_bits.window) << "on a word boundary the window is exactly the next word";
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
    SkipBits(13);
    const uint32_t window = g_bits.window;
    g_bits.window = ~window;
    SkipBits(0);
    EXPECT_EQ(window, g_bits.window);
    EXPECT_EQ(0, g_bits.wordIndex);
    EXPECT_EQ(13, g_bits.bitOffset);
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
        int before = g_bits.wordIndex;
        SkipBits(n);
        pos += static_cast<uint64_t>(n);
        if (g_bits.wordIndex < before) {
            // Consumed bits reached the end of word 1021, that is stream byte 4088.
            EXPECT_EQ(4088u, pos / 8 - pos / 8 % 4);
            refilled = true;
        }
        ASSERT_EQ(ReferenceBits(stream, pos, 32), g_bits.window) << "at bit " << pos;
        ASSERT_LE(g_bits.wordIndex, 1021);
    }
    EXPECT_TRUE(refilled);
    // Bytes 4088..4095 were moved to words 0 and 1; nothing more arrived
    // (no packed data is open), so the rest reads as zeros.
    EXPECT_EQ(0, std::memcmp(g_call.bitBuffer, &stream[4088], 8));
    for (uint32_t i = 8; i < kStartBytes; ++i) ASSERT_EQ(0, g_call.bitBuffer[i]);
}

struct MemoryCase {
    uint32_t length;
    bool errorFlag;
};

class BitReaderFromMemory : public DecodeFixture, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(BitReaderFromMemory, CopiesAtMostTheBufferAndResetsThePosition) {
    const MemoryCase& c = GetParam();
    std::vector<uint8_t> previous = RandomBytes(kStartBytes, 1);
    std::memcpy(g_call.bitBuffer, previous.data(), kStartBytes);
    g_bits.words = reinterpret_cast<uint32_t*>(g_call.bitBuffer);
    g_bits.wordIndex = 500;
    g_bits.bitOffset = 9;
    std::vector<uint8_t> source = RandomBytes(5000, 2);
    g_call.errorFlag = c.errorFlag;

    StartBitsFromMemory(source.data(), c.length);

    EXPECT_EQ(0, g_bits.wordIndex);
    EXPECT_EQ(0, g_bits.bitOffset);
    const uint32_t copied = c.errorFlag ? 0 : std::min(c.length, kStartBytes);
    for (uint32_t i = 0; i < kStartBytes; ++i) {
        // Without an error the bytes beyond the copied ones read as zeros.
        uint8_t expected = i < copied ? source[i] : c.errorFlag ? previous[i] : 0;
        ASSERT_EQ(expected, g_call.bitBuffer[i]) << "byte " << i;
    }
    uint32_t first;
    std::memcpy(&first, g_call.bitBuffer, 4);
    EXPECT_EQ(first, g_bits.window);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitReaderFromMemory,
                         ::testing::Values(MemoryCase{0, false}, MemoryCase{3, false}, MemoryCase{100, false},
                                           MemoryCase{4096, false}, MemoryCase{5000, false},
                                           MemoryCase{5000, true}, MemoryCase{100, true}));

} // namespace
