// Starting an entry: what carries over in the ring, the first entry of a
// call state finding a cleared ring, and entries of 2^31 bytes and more.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archive/archive_file.h"
#include "archive/header.h"
#include "decode/entry_stream.h"
#include "decode/lz77.h"
#include "support/decode_fixture.h"

namespace {

class EntryStartTest : public DecodeFixture {
protected:
    // A file header in the record; no packed data is open (packedLeft 0).
    void SetHeader(uint8_t method, uint32_t unpackedSize, bool solid) {
        g_header.headType = kBlockFile;
        g_header.headFlags = 0x0001;
        g_header.file.method = method;
        g_header.file.unpackedSize = unpackedSize;
        g_header.file.parameters = 12;
        g_header.file.tail[0] = 0;
        g_solid = solid;
        g_call.packedLeft = 0;
    }
};

// A damaged stream may copy from ring bytes this call never wrote; they are
// zeros, not what the allocator left there. Later entries are not cleared.
TEST_F(EntryStartTest, FirstEntryOfACallStateFindsTheRingCleared) {
    Dictionary& ring = g_call.dictionary;
    ASSERT_TRUE(ring.fresh);
    std::memset(ring.data, 0xAB, ring.size);
    SetHeader(kMethodStored, 10, true);
    StartEntryData();
    EXPECT_FALSE(ring.fresh);
    EXPECT_EQ(0u, ring.position);
    EXPECT_EQ(std::vector<uint8_t>(ring.size, 0), std::vector<uint8_t>(ring.data, ring.data + ring.size));

    ring.data[5] = 0xCD;
    ring.position = 77;
    StartEntryData(); // solid: carries on
    EXPECT_EQ(77u, ring.position);
    EXPECT_EQ(0xCD, ring.data[5]);
    g_solid = false;
    StartEntryData(); // not solid: starts at 0, contents kept
    EXPECT_EQ(0u, ring.position);
    EXPECT_EQ(0xCD, ring.data[5]);
}

TEST_F(EntryStartTest, DistanceHistoryStartsAtZeroForEveryEntry) {
    SetHeader(kMethodLz77, 10, true);
    g_history = DistanceHistory{{5, 6, 7, 8}, 2};
    StartEntryData();
    EXPECT_EQ(0, g_history.index);
    for (uint32_t d : g_history.distances) EXPECT_EQ(0u, d);
    EXPECT_EQ(0, g_lz.blockSymbolsLeft);
}

// Entries of 2^31 bytes and more decode (the count is unsigned), and each
// read lowers what remains by what it delivers.
TEST_F(EntryStartTest, EntriesOf2GiBAndMoreDecode) {
    for (uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
        SetHeader(kMethodLz77, size, false);
        StartEntryData();
        ASSERT_FALSE(g_call.errorFlag);
        std::vector<uint8_t> chunk(2048);
        uint64_t delivered = 0;
        for (int i = 0; i < 3; ++i) {
            const uint32_t n = ReadEntryData(chunk.data(), 2048);
            EXPECT_GE(n, 1789u);
            EXPECT_LT(n, 2048u);
            delivered += n;
        }
        EXPECT_EQ(size - delivered, g_entry.remaining);
        // The end of such an entry comes exactly at its size.
        g_entry.remaining = 5;
        EXPECT_EQ(5u, ReadEntryData(chunk.data(), 2048));
        EXPECT_EQ(0u, ReadEntryData(chunk.data(), 2048));
    }
}

} // namespace
