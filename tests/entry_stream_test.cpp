// The entry data stream end to end on archive files: chunk sizes of the
// stored and compressed paths, the running CRC, refusals, the dictionary
// across the entries of solid and other archives, packed data over volume
// and refill boundaries, and damaged data.
#include <gtest/gtest.h>

#include <acereader/plugin.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acewrite/code_table_writer.h"
#include "acewrite/writer.h"
#include "archive/header.h"
#include "decode/entry_stream.h"
#include "platform/test_seams.h"
#include "support/archive_files.h"
#include "support/entry_driver.h"
#include "support/lz77_stream.h"
#include "support/random_bytes.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

using acewrite::Bytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A compressed entry with hand-built packed bytes.
acewrite::Entry Packed(const std::string& name, const Bytes& data, const Bytes& packed) {
    acewrite::Entry entry = acewrite::StoredFile(name, data);
    entry.method = 1;
    entry.packed = packed;
    return entry;
}

// Packed bytes that send data as literals, in blocks of at most 30000 symbols.
Bytes LiteralStream(const Bytes& data) {
    Lz77Stream stream;
    for (size_t i = 0; i < data.size(); i += 30000) {
        const size_t n = std::min<size_t>(30000, data.size() - i);
        stream.StartBlock(static_cast<uint32_t>(n));
        for (size_t k = 0; k < n; ++k) stream.Literal(data[i + k]);
    }
    return stream.Finish();
}

class EntryStreamTest : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }
    void TearDown() override { g_allocationFaults = AllocationFaults{}; }

    DecodedArchive Decode(const acewrite::Archive& archive, uint32_t count = 2048) {
        return DecodeArchive(WriteArchiveFile(dir, "test.ace", archive), count);
    }
    DecodedArchive Decode(std::vector<acewrite::Entry> entries, bool solid = false) {
        acewrite::Archive archive;
        if (solid) archive.header.flags = acewrite::kArchiveSolid;
        archive.entries = std::move(entries);
        return Decode(archive);
    }

    RecordingHost host;
    TempDir dir;
};

struct StoredCase {
    size_t size;
    std::vector<uint32_t> reads;
};

class StoredReads : public EntryStreamTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredReads, DeliverWholeChunksThenTheRest) {
    Bytes data = RandomBytes(GetParam().size, 4);
    host.recordCrc = true;
    DecodedArchive result = Decode({acewrite::StoredFile("a.bin", data)});
    ASSERT_EQ(1u, result.entries.size());
    const DecodedEntry& entry = result.entries[0];
    EXPECT_EQ(GetParam().reads, entry.reads);
    EXPECT_EQ(data, entry.data);
    EXPECT_TRUE(entry.CrcMatches());
    // One CRC call per read, the last with length 0.
    std::vector<ServiceCall> crcs = host.Calls("UpdateCrc");
    ASSERT_GE(crcs.size(), entry.reads.size());
    std::vector<ServiceCall> last(crcs.end() - static_cast<long>(entry.reads.size()), crcs.end());
    for (size_t i = 0; i < entry.reads.size(); ++i) EXPECT_EQ(entry.reads[i], last[i].numbers[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredReads,
                         ::testing::Values(StoredCase{0, {0}}, StoredCase{1, {1, 0}}, StoredCase{2048, {2048, 0}},
                                           StoredCase{2049, {2048, 1, 0}}, StoredCase{5000, {2048, 2048, 904, 0}}));

TEST_F(EntryStreamTest, EmptyCompressedEntryMakesOneCrcCallOfLengthZero) {
    host.recordCrc = true;
    DecodedArchive result = Decode({Packed("empty", {}, RandomBytes(100, 1))});
    ASSERT_EQ(1u, result.entries.size());
    const DecodedEntry& entry = result.entries[0];
    EXPECT_EQ(std::vector<uint32_t>{0}, entry.reads);
    EXPECT_EQ(0xFFFFFFFFu, entry.runningCrc);
    EXPECT_TRUE(entry.CrcMatches());
    std::vector<ServiceCall> crcs = host.Calls("UpdateCrc");
    ASSERT_FALSE(crcs.empty());
    EXPECT_EQ((std::vector<int64_t>{0xFFFFFFFFu, 0}), crcs.back().numbers);
}

// While more than 1789 bytes remain a read ends at the first symbol
// boundary at or after 1789; the rest comes in one read.
TEST_F(EntryStreamTest, CompressedReadsStopAtSymbolBoundaries) {
    for (size_t size : {size_t{1}, size_t{1789}, size_t{1790}, size_t{10000}}) {
        Bytes data;
        Lz77Stream stream;
        stream.StartBlock(30000);
        std::mt19937 random(static_cast<uint32_t>(size));
        while (data.size() < size) {
            if (data.empty() || random() % 3 == 0) {
                data.push_back(static_cast<uint8_t>(random()));
                stream.Literal(data.back());
            } else {
                uint32_t length = std::min<uint32_t>(2 + random() % 256, static_cast<uint32_t>(size - data.size()));
                if (length < 2) length = 2;
                stream.NewDistance(0, static_cast<int>(length - 2));
                for (uint32_t k = 0; k < length; ++k) data.push_back(data.back());
            }
        }
        data.resize(size);
        DecodedArchive result = Decode({Packed("c", data, stream.Finish())});
        ASSERT_EQ(1u, result.entries.size());
        const DecodedEntry& entry = result.entries[0];
        EXPECT_EQ(data, entry.data) << size;
        EXPECT_TRUE(entry.CrcMatches()) << size;
        size_t left = size;
        for (size_t i = 0; i < entry.reads.size(); ++i) {
            uint32_t n = entry.reads[i];
            if (left > 1789) {
                EXPECT_GE(n, 1789u) << size << " read " << i;
                EXPECT_LE(n, 2047u) << size << " read " << i;
            } else {
                EXPECT_EQ(left, n) << size << " read " << i;
            }
            left -= n;
        }
        EXPECT_EQ(0u, entry.reads.back());
    }
}

struct ParameterCase {
    uint16_t parameters;
    size_t failAtOrAbove; // allocation seam: the ring is smaller
    bool accepted;
};

class DictionaryParameters : public EntryStreamTest, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(DictionaryParameters, RefuseWhatTheRingCannotHold) {
    g_allocationFaults.failAtOrAbove = GetParam().failAtOrAbove;
    Bytes data = Text("dictionary");
    acewrite::Entry entry = Packed("p", data, LiteralStream(data));
    entry.parameters = GetParam().parameters;
    DecodedArchive result = Decode({entry});
    ASSERT_EQ(1u, result.entries.size());
    if (GetParam().accepted) {
        EXPECT_TRUE(result.entries[0].CrcMatches());
        EXPECT_TRUE(host.Reports().empty());
    } else {
        EXPECT_TRUE(result.entries[0].refused);
        EXPECT_TRUE(result.errorFlag);
        ASSERT_EQ(1u, host.Calls("ReportError").size());
        EXPECT_EQ(ACE_DICTIONARY_TOO_LARGE, host.Reports()[0]);
        EXPECT_TRUE(host.Calls("ReportError")[0].nullText);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DictionaryParameters,
                         ::testing::Values(ParameterCase{12, SIZE_MAX, true}, ParameterCase{0x7F0C, SIZE_MAX, true},
                                           ParameterCase{13, SIZE_MAX, false}, ParameterCase{14, SIZE_MAX, false},
                                           ParameterCase{15, SIZE_MAX, false}, ParameterCase{0, SIZE_MAX, true},
                                           ParameterCase{12, size_t{1} << 22, false},
                                           ParameterCase{11, size_t{1} << 22, true}));

TEST_F(EntryStreamTest, EncryptedEntriesAreRefusedWhateverTheirMethod) {
    for (uint8_t method : {0, 1}) {
        Bytes data = Text("secret");
        acewrite::Entry entry = method ? Packed("s.txt", data, LiteralStream(data)) : acewrite::StoredFile("s.txt", data);
        entry.flags = acewrite::kFileEncrypted;
        host.Clear();
        DecodedArchive result = Decode({entry, acewrite::StoredFile("after.txt", Text("after"))});
        ASSERT_EQ(2u, result.entries.size());
        EXPECT_TRUE(result.entries[0].refused);
        EXPECT_FALSE(result.entries[1].decoded) << "nothing is decoded after errorFlag";
        EXPECT_EQ((std::vector<std::string>{"ReportError 9 s.txt"}), host.Trace()) << int{method};
    }
}

TEST_F(EntryStreamTest, UnsupportedMethodIsReportedAtTheFirstRead) {
    acewrite::Entry entry = acewrite::StoredFile("m.bin", Text("abc"));
    entry.method = 2;
    DecodedArchive result = Decode({entry});
    ASSERT_EQ(1u, result.entries.size());
    EXPECT_FALSE(result.entries[0].refused);
    EXPECT_EQ(std::vector<uint32_t>{0}, result.entries[0].reads);
    EXPECT_TRUE(result.errorFlag);
    EXPECT_EQ((std::vector<std::string>{"ReportError 8 m.bin"}), host.Trace());
}

// Decoded pieces handed on where they lie in the ring give what copies of
// them give, the pieces that wrap at the ring's end too: a solid archive
// whose entries pass the end of a 64 KiB ring several times.
TEST_F(EntryStreamTest, PiecesLeftInTheRingAsCopies) {
    g_allocationFaults.failAtOrAbove = size_t{1} << 17; // a ring of 64 KiB
    acewrite::Archive archive;
    archive.header.flags = acewrite::kArchiveSolid;
    for (uint32_t i = 0; i < 3; ++i) {
        Bytes data = RandomBytes(100000 + 777 * i, 20 + i);
        for (uint8_t& byte : data) byte = static_cast<uint8_t>('a' + byte % 7);
        archive.entries.push_back(acewrite::CompressedFile("e" + std::to_string(i), data));
        archive.entries.back().parameters = 6; // 2^16
    }
    const std::string path = WriteArchiveFile(dir, "ring.ace", archive);
    const DecodedArchive copied = DecodeArchive(path);
    const DecodedArchive inPlace = DecodeArchive(path, 2048, true);
    ASSERT_EQ(3u, copied.entries.size());
    ASSERT_EQ(3u, inPlace.entries.size());
    uint32_t reads = 0;
    uint32_t readsInPlace = 0;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(archive.entries[i].data, copied.entries[i].data) << i;
        EXPECT_TRUE(copied.entries[i].CrcMatches()) << i;
        EXPECT_EQ(copied.entries[i].data, inPlace.entries[i].data) << i;
        EXPECT_EQ(copied.entries[i].reads, inPlace.entries[i].reads) << i;
        EXPECT_TRUE(inPlace.entries[i].CrcMatches()) << i;
        reads += static_cast<uint32_t>(inPlace.entries[i].reads.size()) - 1;
        readsInPlace += inPlace.entries[i].readsInPlace;
    }
    EXPECT_TRUE(host.Reports().empty());
    // Most in place; those across the ring's end copied.
    EXPECT_GT(readsInPlace, reads / 2);
    EXPECT_LT(readsInPlace, reads);
}

// A compressed entry that copies the bytes of the stored entry before it:
// right in a solid archive, wrong in another (each entry starts the ring at 0).
TEST_F(EntryStreamTest, SolidArchiveCarriesTheRingOver) {
    const Bytes first = Text("The quick brown fox jumps over the lazy dog.");
    const uint32_t d = static_cast<uint32_t>(first.size()) - 1;
    Bytes second = first;
    second.push_back('!');
    for (bool solid : {true, false}) {
        Lz77Stream stream;
        stream.StartBlock(2);
        stream.NewDistance(d, static_cast<int>(first.size() - LengthBase(d)));
        stream.Literal('!');
        DecodedArchive result =
            Decode({acewrite::StoredFile("first", first), Packed("second", second, stream.Finish())}, solid);
        ASSERT_EQ(2u, result.entries.size());
        EXPECT_TRUE(result.entries[0].CrcMatches());
        EXPECT_EQ(solid, result.entries[1].data == second) << solid;
        EXPECT_EQ(solid, result.entries[1].CrcMatches()) << solid;
    }
}

// The distance history starts at 0 for every entry, also in a solid
// archive: a repeat at the start of the second entry copies the byte
// before it, whatever the first entry used last.
TEST_F(EntryStreamTest, DistanceHistoryIsResetBetweenSolidEntries) {
    Lz77Stream one;
    one.StartBlock(7);
    one.Literals(Text("abcde"));
    one.NewDistance(4, 0); // "ab"
    one.Repeat(0, 1);      // "cde" with the same distance
    Lz77Stream two;
    two.StartBlock(1);
    two.Repeat(0, 2); // 4 bytes with distance 0
    DecodedArchive result = Decode({Packed("one", Text("abcdeabcde"), one.Finish()),
                                    Packed("two", Text("eeee"), two.Finish())},
                                   true);
    ASSERT_EQ(2u, result.entries.size());
    EXPECT_EQ(Text("abcdeabcde"), result.entries[0].data);
    EXPECT_EQ(Text("eeee"), result.entries[1].data);
    EXPECT_TRUE(result.entries[1].CrcMatches());
}

// Packed data longer than the bit buffer, split over volumes at places that
// matter to the reader: inside the first 4096 bytes, at the first refill
// (stream byte 4088), at 4096 and at the second refill (4088 + 4088).
TEST_F(EntryStreamTest, PackedDataAcrossVolumesAndRefills) {
    Bytes data = RandomBytes(20000, 8);
    Bytes packed = LiteralStream(data);
    ASSERT_GT(packed.size(), 3 * 4088u);
    for (std::vector<size_t> splits : std::vector<std::vector<size_t>>{
             {}, {1}, {1000}, {4087}, {4088}, {4089}, {4096}, {4088, 8176}, {4095, 4096, 8175, 8176, 8177}}) {
        acewrite::Archive archive;
        archive.entries = {Packed("v.bin", data, packed)};
        archive.entries[0].splits = splits;
        host.Clear();
        DecodedArchive result = Decode(archive);
        ASSERT_EQ(1u, result.entries.size()) << splits.size();
        EXPECT_EQ(data, result.entries[0].data) << (splits.empty() ? 0 : splits[0]);
        EXPECT_TRUE(result.entries[0].CrcMatches());
        EXPECT_TRUE(host.Reports().empty());
    }
}

TEST_F(EntryStreamTest, StoredEntryAcrossVolumes) {
    Bytes data = RandomBytes(7000, 12);
    acewrite::Archive archive;
    archive.entries = {acewrite::StoredFile("s.bin", data), acewrite::StoredFile("t.bin", Text("tail"))};
    archive.entries[0].splits = {1, 1024, 3000};
    DecodedArchive result = Decode(archive);
    ASSERT_EQ(2u, result.entries.size());
    EXPECT_EQ(data, result.entries[0].data);
    EXPECT_TRUE(result.entries[0].CrcMatches());
    EXPECT_EQ(Text("tail"), result.entries[1].data);
}

// Damaged compressed data (random bytes, a truncated or empty stream, a
// table that cannot be built): the entry delivers its unpacked size at
// most, fails its CRC when that covers the data, and leaves the next entry
// intact. Once the decoder reads past the packed bytes, or makes far more
// bytes than its bits can, it stops: a stream that ends long before the
// size claimed does not decode zeros up to it.
TEST_F(EntryStreamTest, DamagedCompressedDataStopsAtItsDamage) {
    Bytes data = RandomBytes(6000, 21);
    Bytes valid = LiteralStream(data);
    std::vector<uint8_t> bad(283, 0);
    bad[0] = 1;
    bad[1] = 2;
    bad[2] = 12;
    acewrite::BitWriter wide;
    acewrite::WriteCodeTable(wide, bad.data(), 282);
    struct Damage {
        const char* name;
        Bytes packed;
        bool endsEarly; // stops well before 70000 bytes
    };
    std::vector<Damage> cases = {
        {"random", RandomBytes(3000, 5), false},
        {"truncated", Bytes(valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2)), true},
        {"nothing", {}, true},
        {"width 12", wide.Finish(), true},
    };
    for (uint32_t seed = 0; seed < 20; ++seed) cases.push_back({"random", RandomBytes(50 + seed * 400, seed), false});
    for (const Damage& damage : cases) {
        for (uint32_t size : {1u, 1789u, 6000u, 70000u}) {
            acewrite::Entry entry = Packed("d", Bytes(data.begin(), data.begin() + std::min<size_t>(size, data.size())), damage.packed);
            entry.unpackedSize = size;
            DecodedArchive result = Decode({entry, acewrite::StoredFile("next", Text("next"))});
            ASSERT_EQ(2u, result.entries.size()) << damage.name;
            const size_t delivered = result.entries[0].data.size();
            EXPECT_LE(delivered, size) << damage.name << " " << size;
            // Short of its size only as damaged, which fails like a CRC.
            if (delivered < size) {
                EXPECT_FALSE(result.entries[0].CrcMatches()) << damage.name << " " << size;
            }
            if (size == 70000 && damage.endsEarly) {
                EXPECT_LT(delivered, 16384u) << damage.name;
            }
            // (A short prefix of damaged data may still be right.)
            if (size >= data.size()) {
                EXPECT_FALSE(result.entries[0].CrcMatches()) << damage.name << " " << size;
            }
            EXPECT_EQ(Text("next"), result.entries[1].data) << damage.name;
        }
    }
}

// A last match that runs past the unpacked size delivers only the entry's
// bytes, and the next entry of a solid archive continues right after them.
TEST_F(EntryStreamTest, MatchPastTheEndIsCutAndTheRingFollowsTheOutput) {
    const Bytes first = Text("0123444444");
    Lz77Stream one;
    one.StartBlock(6);
    one.Literals(Text("01234"));
    one.NewDistance(0, 98); // 100 bytes of '4', of which the entry has 5
    Lz77Stream two;
    two.StartBlock(1);
    two.NewDistance(9, 8); // the 10 bytes before
    DecodedArchive result = Decode({Packed("one", first, one.Finish()), Packed("two", first, two.Finish())}, true);
    ASSERT_EQ(2u, result.entries.size());
    EXPECT_EQ(first, result.entries[0].data);
    EXPECT_EQ((std::vector<uint32_t>{10, 0}), result.entries[0].reads);
    EXPECT_TRUE(result.entries[0].CrcMatches());
    EXPECT_EQ(first, result.entries[1].data);
}

TEST_F(EntryStreamTest, TruncatedStoredEntryEndsEarly) {
    Bytes data = RandomBytes(5000, 2);
    acewrite::Entry entry = acewrite::StoredFile("s", data);
    entry.packed = Bytes(data.begin(), data.begin() + 3000);
    entry.unpackedSize = 5000;
    DecodedArchive result = Decode({entry});
    ASSERT_EQ(1u, result.entries.size());
    EXPECT_EQ((std::vector<uint32_t>{2048, 952, 0}), result.entries[0].reads);
    EXPECT_FALSE(result.entries[0].CrcMatches());
}

} // namespace
