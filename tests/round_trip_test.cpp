// Round trips: archives written by acewrite's method-1 encoder decode to
// exactly their data, for data of every kind, in solid archives and over
// volumes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "acewrite/writer.h"
#include "support/archive_files.h"
#include "support/entry_driver.h"
#include "support/random_bytes.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

using acewrite::Bytes;

Bytes TextBytes(size_t count, uint32_t seed) {
    static const char* const words[] = {"the ", "archive ", "decoder ", "reads ", "every ", "block ", "and ",
                                        "writes ", "bytes ", "of ", "a ", "file\n", "entry, ", "with ", "codes. "};
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < count) {
        const char* word = words[random() % 15];
        bytes.insert(bytes.end(), word, word + std::char_traits<char>::length(word));
    }
    bytes.resize(count);
    return bytes;
}

// Little-endian integers that grow slowly, with noise: binary data.
Bytes BinaryBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes;
    uint32_t value = 0;
    while (bytes.size() < count) {
        value += random() % 64;
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    bytes.resize(count);
    return bytes;
}

// A random megabyte, then text, then the megabyte again: matches from
// about 3.5 MiB back.
Bytes FarRepeats() {
    Bytes block = RandomBytes(1 << 20, 77);
    Bytes bytes = block;
    Bytes middle = TextBytes(2500000, 78);
    bytes.insert(bytes.end(), middle.begin(), middle.end());
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

struct DataCase {
    const char* name;
    Bytes data;
};

std::vector<DataCase> DataCases() {
    return {
        {"Empty", {}},
        {"OneByte", {0x5A}},
        {"Text", TextBytes(100000, 1)},
        {"Binary", BinaryBytes(200000, 2)},
        {"Random", RandomBytes(150000, 3)},
        {"Zeros", Bytes(300000, 0)},
        {"ShortPattern", [] {
             Bytes b;
             for (int i = 0; i < 250000; ++i) b.push_back(static_cast<uint8_t>("abc"[i % 3]));
             return b;
         }()},
        {"FarRepeats", FarRepeats()},
    };
}

class RoundTrip : public ::testing::TestWithParam<DataCase> {
protected:
    void SetUp() override { host.Install(); }
    RecordingHost host;
    TempDir dir;
};

TEST_P(RoundTrip, CompressedEntryDecodesToItsData) {
    const Bytes& data = GetParam().data;
    acewrite::Archive archive;
    archive.entries = {acewrite::CompressedFile("data.bin", data)};
    const std::string path = WriteArchiveFile(dir, "rt.ace", archive);
    const auto start = std::chrono::steady_clock::now();
    DecodedArchive result = DecodeArchive(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(1u, result.entries.size());
    EXPECT_TRUE(result.entries[0].data == data) << "sizes " << result.entries[0].data.size() << " " << data.size();
    EXPECT_TRUE(result.entries[0].CrcMatches());
    EXPECT_TRUE(host.Reports().empty());
    if (data.size() >= (1u << 20)) std::printf("decoded %zu bytes at %.0f MB/s\n", data.size(), data.size() / seconds / 1e6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoundTrip, ::testing::ValuesIn(DataCases()),
                         [](const ::testing::TestParamInfo<DataCase>& param) { return param.param.name; });

class ArchiveRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }
    RecordingHost host;
    TempDir dir;
};

// Entries of a solid archive copy from the ones before them, stored ones
// included; split over small volumes, the packed data crosses many volume
// boundaries, also inside the first 4096 bytes of an entry.
TEST_F(ArchiveRoundTrip, SolidMultiVolumeArchive) {
    Bytes text = TextBytes(60000, 9);
    acewrite::Archive archive;
    archive.header.flags = acewrite::kArchiveSolid;
    archive.entries = {
        acewrite::StoredFile("a.txt", text), // split inside its first 4096 bytes
        acewrite::CompressedFile("b.txt", text), // all matches into the stored entry
        acewrite::CompressedFile("c.bin", BinaryBytes(30000, 4)),
        acewrite::CompressedFile("empty", {}),
        acewrite::StoredFile("d.bin", RandomBytes(5000, 5)),
        acewrite::CompressedFile("e.txt", TextBytes(40000, 10)),
    };
    // (An entry that starts a volume is reached only through a continuation,
    // so the limits are chosen for no entry to end exactly at a volume's end.)
    for (size_t limit : {size_t{0}, size_t{3001}, size_t{4093}, size_t{25013}}) {
        if (limit) archive.volumeDataLimit = limit;
        DecodedArchive result = DecodeArchive(WriteArchiveFile(dir, "solid.ace", archive));
        ASSERT_EQ(archive.entries.size(), result.entries.size()) << limit;
        for (size_t i = 0; i < archive.entries.size(); ++i) {
            EXPECT_TRUE(result.entries[i].data == archive.entries[i].data) << limit << " " << archive.entries[i].name;
            EXPECT_TRUE(result.entries[i].CrcMatches()) << limit << " " << archive.entries[i].name;
        }
        EXPECT_TRUE(host.Reports().empty());
    }
}

TEST_F(ArchiveRoundTrip, EntriesOfAnArchiveThatIsNotSolid) {
    acewrite::Archive archive;
    archive.entries = {
        acewrite::CompressedFile("a", TextBytes(50000, 1)),
        acewrite::StoredFile("b", RandomBytes(3000, 2)),
        acewrite::CompressedFile("c", TextBytes(50000, 1)), // the same data, packed on its own
    };
    DecodedArchive result = DecodeArchive(WriteArchiveFile(dir, "plain.ace", archive));
    ASSERT_EQ(3u, result.entries.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(result.entries[i].data == archive.entries[i].data) << i;
        EXPECT_TRUE(result.entries[i].CrcMatches()) << i;
    }
}

// The encoder's dictionary sizes and search efforts change which symbols it
// sends (distances, repeats, lengths); every choice decodes.
TEST_F(ArchiveRoundTrip, EveryDictionarySizeAndEffort) {
    Bytes data = TextBytes(120000, 12);
    Bytes binary = BinaryBytes(60000, 13);
    data.insert(data.end(), binary.begin(), binary.end());
    acewrite::Archive archive;
    for (uint16_t parameters : {0, 3, 8, 12})
        for (int effort : {1, 6, 9}) {
            acewrite::Entry entry = acewrite::CompressedFile("p" + std::to_string(parameters) + "e" + std::to_string(effort), data);
            entry.parameters = parameters;
            entry.effort = effort;
            archive.entries.push_back(entry);
        }
    DecodedArchive result = DecodeArchive(WriteArchiveFile(dir, "sizes.ace", archive));
    ASSERT_EQ(archive.entries.size(), result.entries.size());
    for (const DecodedEntry& entry : result.entries) {
        EXPECT_TRUE(entry.data == data) << entry.name;
        EXPECT_TRUE(entry.CrcMatches()) << entry.name;
    }
}

} // namespace
