// Starting an entry: what carries over in the ring, ring bytes never written
// reading as zeros, and entries of 2^31 bytes and more.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archive/archive_file.h"
#include "archive/header.h"
#include "decode/entry_stream.h"
#include "decode/lz77.h"
#include "extract/entry_data.h"
#include "acewrite/code_table_writer.h"
#include "support/decode_fixture.h"
#include "support/lz77_stream.h"

namespace {

class EntryStartTest : public DecodeFixture {
protected:
    // A file header in the record; no packed data is open (packedLeft 0).
    void SetHeader(uint8_t method, uint32_t unpackedSize, bool solid) {
        call.header.headType = kBlockFile;
        call.header.headFlags = 0x0001;
        call.header.file.method = method;
        call.header.file.unpackedSize = unpackedSize;
        call.header.file.parameters = 12;
        call.header.file.tail[0] = 0;
        call.solid = solid;
        call.packedLeft = 0;
    }
};

// A damaged stream may copy from ring bytes this call state never wrote, or
// deliver them after a table that cannot be built; either way they are
// zeros, not what the allocator left there. Bytes written earlier in the
// call state are read back as they are, also by the next entries.
TEST_F(EntryStartTest, RingBytesNeverWrittenReadAsZeros) {
    Dictionary& ring = call.dictionary;
    ASSERT_TRUE(ring.fresh);
    std::memset(ring.data, 0xAB, ring.size); // the allocator's leftovers
    SetHeader(kMethodLz77, 100000, true);
    StartEntry(call, decoder);
    EXPECT_FALSE(ring.fresh);
    EXPECT_EQ(0u, ring.position);

    Lz77Stream stream;
    stream.StartBlock(5);
    stream.Literal('a');
    stream.NewDistance(1000, 3);            // 6 bytes from the ring's far end
    stream.Literal('b');
    stream.NewDistance(uint32_t{1} << 21, 0); // 4 bytes, 2 MiB back
    stream.NewDistance(5, 4);               // 6 bytes from 6 back: 0, 'b', four zeros
    std::vector<uint8_t> bad(283, 0);
    bad[0] = 1;
    bad[1] = 2;
    bad[2] = 12; // a table that cannot be built ends the block after
    acewrite::WriteCodeTable(stream.bits, bad.data(), 282);
    LoadBits(stream.Finish());
    std::vector<uint8_t> chunk(2048);
    ASSERT_EQ(18u, ReadEntryData(decoder, chunk.data(), 18 + kMatchReserve));
    const std::vector<uint8_t> first{'a', 0, 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0};
    EXPECT_EQ(first, std::vector<uint8_t>(chunk.begin(), chunk.begin() + 18));
    // The next call meets the failing table: it delivers the ring as it is
    // at the position, never written there, so zeros.
    ASSERT_EQ(300u, ReadEntryData(decoder, chunk.data(), 300 + kMatchReserve));
    EXPECT_EQ(std::vector<uint8_t>(300, 0), std::vector<uint8_t>(chunk.begin(), chunk.begin() + 300));
    EXPECT_EQ(318u, ring.position);

    // A later entry (solid: it carries on) reads back what was written.
    call.packedLeft = 0;
    StartEntry(call, decoder);
    EXPECT_EQ(318u, ring.position);
    Lz77Stream next;
    next.StartBlock(1);
    next.NewDistance(317, 5); // 8 bytes from index 0 on
    LoadBits(next.Finish());
    ASSERT_EQ(8u, ReadEntryData(decoder, chunk.data(), 8 + kMatchReserve));
    EXPECT_EQ((std::vector<uint8_t>{'a', 0, 0, 0, 0, 0, 0, 'b'}), std::vector<uint8_t>(chunk.begin(), chunk.begin() + 8));

    call.solid = false;
    StartEntry(call, decoder); // not solid: starts at 0, the bytes written stay
    EXPECT_EQ(0u, ring.position);
    EXPECT_EQ('a', ring.data[0]);
}

TEST_F(EntryStartTest, DistanceHistoryStartsAtZeroForEveryEntry) {
    SetHeader(kMethodLz77, 10, true);
    decoder.history = DistanceHistory{{5, 6, 7, 8}, 2};
    StartEntry(call, decoder);
    EXPECT_EQ(0, decoder.history.index);
    for (uint32_t d : decoder.history.distances) EXPECT_EQ(0u, d);
    EXPECT_EQ(0, decoder.lz.blockSymbolsLeft);
}

// Entries of 2^31 bytes and more decode (the count is unsigned), and each
// read lowers what remains by what it delivers.
TEST_F(EntryStartTest, EntriesOf2GiBAndMoreDecode) {
    // Data for the reads below: a byte and long matches of it.
    Lz77Stream stream;
    stream.StartBlock(31);
    stream.Literal('x');
    for (int i = 0; i < 30; ++i) stream.NewDistance(0, 255);
    const std::vector<uint8_t> packed = stream.Finish();
    for (uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
        SetHeader(kMethodLz77, size, false);
        StartEntry(call, decoder);
        ASSERT_FALSE(call.errorFlag);
        LoadBits(packed);
        std::vector<uint8_t> chunk(2048);
        uint64_t delivered = 0;
        for (int i = 0; i < 3; ++i) {
            const uint32_t n = ReadEntryData(decoder, chunk.data(), 2048);
            EXPECT_GE(n, 1789u);
            EXPECT_LT(n, 2048u);
            delivered += n;
        }
        EXPECT_EQ(size - delivered, decoder.entry.remaining);
        // The end of such an entry comes exactly at its size.
        decoder.entry.remaining = 5;
        EXPECT_EQ(5u, ReadEntryData(decoder, chunk.data(), 2048));
        EXPECT_EQ(0u, ReadEntryData(decoder, chunk.data(), 2048));
    }
}

} // namespace
