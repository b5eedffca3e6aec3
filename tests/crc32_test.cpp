// acehost's CRC-32: the plain form against zlib's crc32 (which inverts the
// register before and after), the fast form against the plain one, over
// every length up to 300 and longer ones around the fast form's steps of
// 16 and 64 bytes, at every alignment, from several registers and split
// into pieces as the plug-in hands them over.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "crc32.h"

namespace {

uint32_t ZlibCrc(uint32_t crc, const uint8_t* data, size_t count) {
    return ~static_cast<uint32_t>(::crc32(~crc & 0xFFFFFFFFu, data, static_cast<uInt>(count)));
}

// The lengths worth trying: all up to 300, then each side of multiples of
// the folding steps and of the plug-in's 2048-byte chunk.
std::vector<size_t> Lengths() {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {511, 512, 513, 1023, 1024, 1039, 2047, 2048, 2049, 4096 + 15, 65536 + 63, 65536 + 64})
        lengths.push_back(n);
    return lengths;
}

// Data that is random, all zero bits, and all one bits: the last two make
// every lane's high or low half vanish or fill.
std::vector<std::vector<uint8_t>> Buffers(size_t size) {
    std::vector<uint8_t> random(size);
    uint32_t state = 12345;
    for (uint8_t& byte : random) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 23);
    }
    return {random, std::vector<uint8_t>(size, 0x00), std::vector<uint8_t>(size, 0xFF)};
}

constexpr uint32_t kRegisters[] = {0xFFFFFFFFu, 0u, 0x9E3779B9u};

constexpr size_t kLongest = 65536 + 64 + 16;

TEST(Crc32, KnownValues) {
    // The check value of CRC-32, 0xCBF43926, is the register's complement.
    const std::string digits = "123456789";
    EXPECT_EQ(acehost::Crc32Plain(0xFFFFFFFFu, digits.data(), digits.size()), ~0xCBF43926u);
    EXPECT_EQ(acehost::Crc32(0xFFFFFFFFu, digits.data(), digits.size()), ~0xCBF43926u);
    // No bytes: the register comes back unchanged, as the plug-in relies on.
    EXPECT_EQ(acehost::Crc32Plain(0x12345678u, nullptr, 0), 0x12345678u);
    EXPECT_EQ(acehost::Crc32(0x12345678u, nullptr, 0), 0x12345678u);
}

TEST(Crc32, PlainEqualsZlib) {
    for (const std::vector<uint8_t>& buffer : Buffers(kLongest))
        for (size_t length : Lengths())
            for (size_t offset = 0; offset < 16; ++offset)
                for (uint32_t crc : kRegisters)
                    ASSERT_EQ(acehost::Crc32Plain(crc, buffer.data() + offset, length),
                              ZlibCrc(crc, buffer.data() + offset, length))
                        << "length " << length << " at offset " << offset << " from " << std::hex << crc;
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Crc32, FoldingEqualsPlain) {
    if (!acehost::Crc32FoldingAvailable()) GTEST_SKIP() << "this CPU has no carry-less multiplication";
    for (const std::vector<uint8_t>& buffer : Buffers(kLongest))
        for (size_t length : Lengths())
            for (size_t offset = 0; offset < 16; ++offset)
                for (uint32_t crc : kRegisters)
                    ASSERT_EQ(acehost::Crc32Folding(crc, buffer.data() + offset, length),
                              acehost::Crc32Plain(crc, buffer.data() + offset, length))
                        << "length " << length << " at offset " << offset << " from " << std::hex << crc;
}
#endif

// A register passed back in continues the computation: split anywhere, and
// in the plug-in's chunks of 2048 bytes, the pieces give the whole's value.
TEST(Crc32, ContinuedOverPieces) {
    const std::vector<uint8_t> data = Buffers(5000)[0];
    const uint32_t whole = ZlibCrc(0xFFFFFFFFu, data.data(), 1000);
    for (size_t split = 0; split <= 1000; ++split) {
        const uint32_t first = acehost::Crc32(0xFFFFFFFFu, data.data(), split);
        ASSERT_EQ(acehost::Crc32(first, data.data() + split, 1000 - split), whole) << "split at " << split;
    }
    for (size_t start : {0, 1, 7, 63}) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t at = start; at < data.size(); at += 2048)
            crc = acehost::Crc32(crc, data.data() + at, std::min<size_t>(2048, data.size() - at));
        EXPECT_EQ(crc, ZlibCrc(0xFFFFFFFFu, data.data() + start, data.size() - start)) << "from offset " << start;
    }
}

} // namespace
