// The archive's read-ahead: every walk over a set gives what reads straight
// from the file give, whatever the buffer's size, with the archive behind
// a stub, entries across volumes, requests smaller and larger than the
// buffer, entries left half read and a volume cut short; stored pieces
// handed on where the read-ahead holds them give what copies of them give,
// and so do compressed entries whose bit reader reads its words there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "archive/archive_file.h"
#include "archive/header.h"
#include "decode/bit_reader.h"
#include "decode/entry_stream.h"
#include "extract/entry_data.h"
#include "platform/test_seams.h"
#include "support/archive_files.h"
#include "support/random_bytes.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"
#include "support/test_call.h"

namespace {

using acewrite::Archive;
using acewrite::Bytes;

// A stub that puts the archive header beyond the first 64 KiB, entries
// smaller and larger than the read-ahead, volumes of 50000 packed bytes.
Archive Set() {
    Archive archive;
    archive.stub = RandomBytes(70001, 1);
    archive.entries.push_back(acewrite::StoredFile("big", RandomBytes(150000, 2)));
    archive.entries.push_back(acewrite::StoredFile("small", RandomBytes(100, 3)));
    archive.entries.push_back(acewrite::Directory("dir"));
    archive.entries.push_back(acewrite::StoredFile("empty", {}));
    archive.entries.push_back(acewrite::StoredFile("half", RandomBytes(66000, 4)));
    archive.entries.push_back(acewrite::CompressedFile("text", Bytes(30000, 'a')));
    archive.entries.push_back(acewrite::StoredFile("last", RandomBytes(65536, 5)));
    archive.volumeDataLimit = 50000;
    return archive;
}

// Request sizes, taken in turn: around the header pieces, the stored and
// bit-buffer pieces, and the buffer's own size.
constexpr uint32_t kRequests[] = {1, 4, 511, 2048, 4096, 65536, 70000, 7};

// Everything a walk showed: per header its type, flags and packed size;
// the bytes read of each entry; the host's reports and volume requests.
struct Walk {
    std::vector<std::string> lines;
    std::map<std::string, Bytes> read;
    bool operator==(const Walk&) const = default;
};

class ReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }

    // An archive of count stored entries of size random bytes each, in volumes.
    void WriteStored(const char* name, uint32_t count, uint32_t size) {
        Archive archive;
        for (uint32_t i = 0; i < count; ++i)
            archive.entries.push_back(acewrite::StoredFile("e" + std::to_string(i), RandomBytes(size, i)));
        volumes = acewrite::WriteArchive(dir.File(name), archive);
    }

    // A listing's walk over the first volume's headers, under the read seam
    // as the test set it: the headers read, or -1 when the archive did not
    // open. The walk must end without an error.
    int WalkHeaders() {
        TestCall state;
        if (!state.Prepare() || !state.Open(volumes[0])) return -1;
        int headers = 0;
        while (ReadHeader(state.call, true)) ++headers;
        EXPECT_FALSE(state.call.errorFlag);
        CloseArchive(state.call);
        state.Release();
        return headers;
    }

    // The listing's and the extraction's walk: every header in turn; of
    // two entries only half the packed bytes in this volume are read, the
    // rest is moved over by the next header read.
    Walk WalkSet(uint32_t capacity) {
        host.Clear();
        TestCall state;
        Walk walk;
        EXPECT_TRUE(state.Prepare());
        EXPECT_LE(capacity, state.call.readAhead.capacity);
        state.call.readAhead.capacity = capacity;
        if (!state.Open(volumes[0])) walk.lines.push_back("not opened");
        size_t turn = 0;
        for (;;) {
            if (!ReadHeader(state.call, true)) {
                // The end of a volume: the listing goes on with the next one.
                CloseArchive(state.call);
                NextVolumeName(state.archivePath);
                if (state.call.errorFlag || !std::filesystem::exists(state.archivePath)) break;
                walk.lines.push_back(std::string("open ") + state.archivePath);
                if (!OpenArchive(state.call, true)) break;
                continue;
            }
            const HeaderRecord& header = state.call.header;
            const std::string name = header.headType == kBlockFile ? HeaderName(header) : "";
            walk.lines.push_back(std::to_string(header.headType) + " " + std::to_string(header.headFlags) + " " +
                                 name + " " + std::to_string(state.call.packedLeft));
            Bytes& got = walk.read[name];
            const size_t want = name == "half" || name == "text" ? state.call.packedLeft / 2 : SIZE_MAX;
            while (got.size() < want) {
                uint32_t request = kRequests[turn++ % std::size(kRequests)];
                if (want - got.size() < request) request = static_cast<uint32_t>(want - got.size());
                Bytes piece(request);
                const uint32_t n = ReadPacked(state.call, piece.data(), request);
                if (n == 0) break;
                got.insert(got.end(), piece.begin(), piece.begin() + n);
            }
        }
        for (const ServiceCall& call : host.calls) {
            if (call.service == "ReportError") walk.lines.push_back("report " + std::to_string(call.numbers[0]));
            if (call.service == "RequestNextVolume") walk.lines.push_back("volume " + call.text);
        }
        walk.lines.push_back(state.call.errorFlag ? "error" : "no error");
        CloseArchive(state.call);
        state.Release();
        return walk;
    }

    RecordingHost host;
    TempDir dir;
    std::vector<std::string> volumes;
};

// Buffers of 1 byte up to the product's size, below and across every
// piece the walk reads.
constexpr uint32_t kCapacities[] = {1, 7, 512, 1000, 1024, 4096, 65535, kReadAheadSize};

TEST_F(ReadAheadTest, WalksAsReadsFromTheFile) {
    const Archive archive = Set();
    volumes = acewrite::WriteArchive(dir.File("set.exe"), archive);
    ASSERT_GE(volumes.size(), 5u);
    const Walk plain = WalkSet(0);
    // The plain walk itself reads the entries whole and right.
    EXPECT_EQ(archive.entries[0].data, plain.read.at("big"));
    EXPECT_EQ(archive.entries[6].data, plain.read.at("last"));
    EXPECT_LT(0u, plain.read.at("half").size());
    EXPECT_GT(archive.entries[4].data.size(), plain.read.at("half").size());
    EXPECT_EQ("no error", plain.lines.back());
    for (uint32_t capacity : kCapacities) EXPECT_TRUE(plain == WalkSet(capacity)) << capacity;
}

// A volume that ends early: the entry's read comes up short there, the
// next volume is still taken, and the walk goes on exactly as unbuffered.
TEST_F(ReadAheadTest, VolumeCutShort) {
    volumes = acewrite::WriteArchive(dir.File("set.exe"), Set());
    Bytes second = ReadFileBytes(volumes[1]);
    second.erase(second.end() - 10, second.end());
    acewrite::WriteBytes(volumes[1], second);
    const Walk plain = WalkSet(0);
    EXPECT_EQ(150000u - 10, plain.read.at("big").size());
    for (uint32_t capacity : kCapacities) EXPECT_TRUE(plain == WalkSet(capacity)) << capacity;
}

// One volume with an entry of 200000 stored bytes, opened (the read-ahead
// then holds its first kReadAheadSize bytes).
class OneFile : public ReadAheadTest {
protected:
    void SetUp() override {
        ReadAheadTest::SetUp();
        Archive archive;
        archive.entries.push_back(acewrite::StoredFile("f", RandomBytes(200000, 6)));
        volumes = acewrite::WriteArchive(dir.File("one.ace"), archive);
        file = ReadFileBytes(volumes[0]);
        ASSERT_TRUE(state.Prepare());
        ASSERT_TRUE(state.Open(volumes[0]));
    }
    void TearDown() override {
        CloseArchive(state.call);
        state.Release();
    }

    TestCall state;
    Bytes file;
};

// A view is given only of bytes held whole, its lead bytes before them
// included, and consumes them; the bytes are the file's.
TEST_F(OneFile, ViewsOnlyWhatIsHeld) {
    struct Case {
        int64_t position;
        uint32_t count;
        uint32_t lead;
        bool viewed;
    };
    for (const Case& c : {Case{kReadAheadSize - 2048, 2048, 0, true}, Case{kReadAheadSize - 2047, 2048, 0, false},
                          Case{0, 1, 0, true}, Case{kReadAheadSize, 1, 0, false}, Case{-1, 1, 0, false},
                          Case{8, 4088, 8, true}, Case{7, 4088, 8, false}, Case{0, 1, 1, false}}) {
        SeekArchive(state.call, c.position);
        const uint8_t* bytes = nullptr;
        EXPECT_EQ(c.viewed, ViewArchive(state.call, c.count, c.lead, &bytes)) << c.position;
        EXPECT_EQ(c.position + (c.viewed ? c.count : 0), state.call.readAhead.position);
        if (c.viewed) {
            EXPECT_TRUE(std::equal(bytes - c.lead, bytes + c.count, file.begin() + c.position - c.lead)) << c.position;
        }
    }
}

#if !defined(_WIN32)
// A walk over the headers of large entries, as a listing makes it, reads
// a page at each header it jumps to, not a whole buffer: the reads may
// deliver only the first buffer (the archive search) and a page a header.
TEST_F(ReadAheadTest, JumpsReadAPage) {
    WriteStored("large.ace", 6, 200000);
    g_readFaults.bytesBeforeFailure = kReadAheadSize + 6 * kJumpRefillSize;
    EXPECT_EQ(6, WalkHeaders());
    g_readFaults = ReadFaults{};
    EXPECT_TRUE(host.Reports().empty());
}

// A walk over the headers of entries shorter than a page moves over their
// data by less than a page at a time, out of the held bytes too, and its
// refills stay whole buffers: little more than one read a buffer's worth.
TEST_F(ReadAheadTest, ShortMovesReadWholeBuffers) {
    WriteStored("small.ace", 150, 3000);
    constexpr int64_t kCalls = 1'000'000; // counted down by every read
    g_readFaults.callsBeforeFailure = kCalls;
    EXPECT_EQ(150, WalkHeaders());
    const int64_t reads = kCalls - g_readFaults.callsBeforeFailure;
    g_readFaults = ReadFaults{};
    const int64_t buffers = static_cast<int64_t>(std::filesystem::file_size(volumes[0]) / kReadAheadSize) + 1;
    EXPECT_LE(reads, buffers + 2);
}

// A refill that fails fails the read that needed it, with nothing
// delivered; once the device reads again, the same read gives the file's
// bytes from where the failed one started.
TEST_F(OneFile, FailedRefillDeliversNothing) {
    // Each outside the bytes held before it.
    for (int64_t position : {int64_t{kReadAheadSize} + 3, int64_t{150000}, int64_t{100}}) {
        SeekArchive(state.call, position);
        Bytes piece(3000);
        bool failed = false;
        g_readFaults.callsBeforeFailure = 0;
        EXPECT_EQ(0u, ReadArchive(state.call, piece.data(), 3000, &failed));
        EXPECT_TRUE(failed);
        g_readFaults = ReadFaults{};
        SeekArchive(state.call, position);
        ASSERT_EQ(3000u, ReadArchive(state.call, piece.data(), 3000, &failed));
        EXPECT_FALSE(failed);
        EXPECT_EQ(Bytes(file.begin() + position, file.begin() + position + 3000), piece) << position;
    }
}
#endif

// Stored entries that are the pieces of a solid archive's history, across
// volumes (a piece ends a volume's part exactly, one ends a byte after
// it, one part is a single byte) and the read-ahead's ends, and a compressed entry
// reading them back.
Archive StoredSet(bool solid) {
    Archive archive;
    if (solid) archive.header.flags = acewrite::kArchiveSolid;
    archive.entries.push_back(acewrite::StoredFile("a", RandomBytes(150001, 7)));
    archive.entries.back().splits = {20 * 2048 - 1, 50 * 2048, 50 * 2048 + 1};
    archive.entries.push_back(acewrite::StoredFile("b", RandomBytes(2047, 8)));
    archive.entries.push_back(acewrite::StoredFile("empty", {}));
    Bytes text;
    for (int line = 0; text.size() < 90000; ++line) {
        const std::string words = "line " + std::to_string(line % 97) + " of the stored text\n";
        text.insert(text.end(), words.begin(), words.end());
    }
    archive.entries.push_back(acewrite::StoredFile("text", text));
    archive.entries.back().splits = {30000};
    archive.entries.push_back(acewrite::CompressedFile("again", text));
    return archive;
}

// Every entry's bytes as the extraction driver gets them, and how many of
// the pieces came straight from the read-ahead (not from the chunk, nor
// from the ring, where compressed pieces are left).
struct EntryReads {
    std::map<std::string, Bytes> bytes;
    std::vector<std::string> failures;
    int viewed = 0;
};

// Whether the archive is solid, and the read-ahead's size.
class StoredPieces : public ::testing::TestWithParam<std::tuple<bool, uint32_t>> {
protected:
    void SetUp() override { host.Install(); }

    // views false: the source copies every piece, as ReadStored alone does.
    EntryReads ReadEntries(const std::string& first, bool views) {
        EntryReads reads;
        TestCall state;
        EXPECT_TRUE(state.Prepare());
        state.call.readAhead.capacity = std::get<1>(GetParam());
        EXPECT_TRUE(state.Open(first));
        Bytes chunk(kOutputChunkSize);
        while (!state.call.errorFlag && ReadHeader(state.call, true)) {
            if (state.call.header.headType != kBlockFile) continue;
            const std::string name = HeaderName(state.call.header);
            StartEntry(state.call, state.decoder);
            if (!views) state.decoder.entry.source.view = nullptr;
            Bytes& got = reads.bytes[name];
            const uint8_t* bytes = nullptr;
            for (uint32_t n; (n = ReadEntryBytes(state.decoder, chunk.data(), kOutputChunkSize, &bytes)) != 0;) {
                got.insert(got.end(), bytes, bytes + n);
                const ReadAhead& ahead = state.call.readAhead;
                if (bytes >= ahead.bytes && bytes < ahead.bytes + ahead.capacity) ++reads.viewed;
            }
            if (state.decoder.entry.runningCrc != state.call.header.file.crc32) reads.failures.push_back(name);
        }
        for (int32_t code : host.Reports()) reads.failures.push_back("report " + std::to_string(code));
        CloseArchive(state.call);
        state.Release();
        return reads;
    }

    RecordingHost host;
    TempDir dir;
};

TEST_P(StoredPieces, SameAsCopies) {
    const Archive archive = StoredSet(std::get<0>(GetParam()));
    const std::vector<std::string> volumes = acewrite::WriteArchive(dir.File("stored.ace"), archive);
    ASSERT_GE(volumes.size(), 4u);
    const EntryReads copied = ReadEntries(volumes[0], false);
    const EntryReads viewed = ReadEntries(volumes[0], true);
    for (const acewrite::Entry& entry : archive.entries) EXPECT_EQ(entry.data, copied.bytes.at(entry.name)) << entry.name;
    EXPECT_TRUE(copied.failures.empty());
    EXPECT_EQ(0, copied.viewed);
    EXPECT_EQ(copied.bytes, viewed.bytes);
    EXPECT_EQ(copied.failures, viewed.failures);
    // Not all pieces: those across the read-ahead's ends and at the ends of
    // the volumes' parts are copied.
    EXPECT_GT(viewed.viewed, 0);
}

// Read-aheads just larger than a piece, so that pieces cross their ends at
// every offset, and the product's.
INSTANTIATE_TEST_SUITE_P(Archives, StoredPieces,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(2049u, 3001u, 4097u, kReadAheadSize)));

// Compressed entries whose bit reader takes its words where the read-ahead
// holds them: the same bytes, CRC verdicts and reports as reading straight
// from the file (no read-ahead, every refill a copy), with refills that
// cross the read-ahead's ends at many offsets, entries across volumes, a
// volume cut short and damaged packed bytes.
Bytes FewLetters(size_t count, uint32_t seed) {
    Bytes bytes = RandomBytes(count, seed);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>('a' + byte % 13); // under 4 bits a byte packed
    return bytes;
}

// The first entry changes volume at 0 to 8 bytes before the end of a
// refill's bytes, so that the two words a refill keeps hold bytes of both
// volumes: the bytes before the next refill's in the new volume's
// read-ahead are then header bytes, not those words.
Archive CompressedSet() {
    Archive archive;
    archive.entries.push_back(acewrite::CompressedFile("big", FewLetters(300000, 9)));
    for (size_t before = 0; before <= 8; ++before)
        archive.entries.back().splits.push_back(kStartBytes + kRefillBytes * (2 * before + 2) - before);
    archive.entries.push_back(acewrite::StoredFile("between", RandomBytes(5001, 10)));
    archive.entries.push_back(acewrite::CompressedFile("next", FewLetters(60000, 11)));
    archive.entries.push_back(acewrite::CompressedFile("small", FewLetters(3000, 12)));
    return archive;
}

enum class Harm { kNone, kVolumeCut, kDamaged };

class CompressedWords : public ::testing::TestWithParam<Harm> {
protected:
    void SetUp() override { host.Install(); }

    // Every entry decoded in 2048-byte reads through a read-ahead of
    // capacity bytes; viewed counts the reads after which the bit reader's
    // words lay outside its own buffer.
    EntryReads ReadEntries(const std::string& first, uint32_t capacity) {
        host.Clear();
        EntryReads reads;
        TestCall state;
        EXPECT_TRUE(state.Prepare());
        state.call.readAhead.capacity = capacity;
        EXPECT_TRUE(state.Open(first));
        Bytes chunk(kOutputChunkSize);
        while (!state.call.errorFlag && ReadHeader(state.call, true)) {
            if (state.call.header.headType != kBlockFile) continue;
            const std::string name = HeaderName(state.call.header);
            StartEntry(state.call, state.decoder);
            Bytes& got = reads.bytes[name];
            const uint8_t* bytes = nullptr;
            for (uint32_t n; (n = ReadEntryBytes(state.decoder, chunk.data(), kOutputChunkSize, &bytes)) != 0;) {
                got.insert(got.end(), bytes, bytes + n);
                if (state.decoder.bits.words != state.call.bitBuffer) ++reads.viewed;
            }
            if (state.decoder.entry.damaged || state.decoder.entry.runningCrc != state.call.header.file.crc32)
                reads.failures.push_back(name);
        }
        for (int32_t code : host.Reports()) reads.failures.push_back("report " + std::to_string(code));
        CloseArchive(state.call);
        state.Release();
        return reads;
    }

    RecordingHost host;
    TempDir dir;
};

TEST_P(CompressedWords, SameAsReadsFromTheFile) {
    const Archive archive = CompressedSet();
    const std::vector<std::string> volumes = acewrite::WriteArchive(dir.File("words.ace"), archive);
    ASSERT_EQ(10u, volumes.size());
    if (GetParam() == Harm::kVolumeCut) {
        Bytes second = ReadFileBytes(volumes[1]);
        second.erase(second.end() - 10, second.end());
        acewrite::WriteBytes(volumes[1], second);
    }
    if (GetParam() == Harm::kDamaged) {
        // Inside the first entry's packed bytes, which fill the first volume.
        Bytes volume = ReadFileBytes(volumes[0]);
        for (size_t at : {volume.size() / 2, volume.size() - 5000}) volume[at] ^= 0x5A;
        acewrite::WriteBytes(volumes[0], volume);
    }
    const EntryReads plain = ReadEntries(volumes[0], 0);
    EXPECT_EQ(0, plain.viewed);
    if (GetParam() == Harm::kNone) {
        for (const acewrite::Entry& entry : archive.entries) EXPECT_EQ(entry.data, plain.bytes.at(entry.name));
        EXPECT_TRUE(plain.failures.empty());
    } else {
        EXPECT_FALSE(plain.failures.empty());
    }
    for (uint32_t capacity : {4097u, 4103u, 6000u, 8191u, 12289u, 65535u, kReadAheadSize}) {
        SCOPED_TRACE(capacity);
        const EntryReads held = ReadEntries(volumes[0], capacity);
        EXPECT_EQ(plain.bytes, held.bytes);
        EXPECT_EQ(plain.failures, held.failures);
        if (capacity >= 8191) {
            EXPECT_GT(held.viewed, 0);
        }
    }
}

std::string HarmName(const ::testing::TestParamInfo<Harm>& info) {
    return info.param == Harm::kNone ? "Intact" : info.param == Harm::kVolumeCut ? "VolumeCut" : "Damaged";
}

INSTANTIATE_TEST_SUITE_P(Harms, CompressedWords, ::testing::Values(Harm::kNone, Harm::kVolumeCut, Harm::kDamaged),
                         HarmName);

} // namespace
