// Archives and entries at the size limits: an archive file over 4 GiB with
// entries beyond the 4 GiB mark, entries of more than 2 GiB (stored and
// compressed), a set of 1000 volumes. Each is listed, tested and extracted
// through the exports, with times printed. They take minutes and gigabytes
// of disk, so every test here is disabled: scripts/size-tests runs them.
#include <gtest/gtest.h>

#include <acereader/plugin.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "acewrite/block_writer.h"
#include "acewrite/writer.h"
#include "support/archive_files.h"
#include "support/listing.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using acewrite::Bytes;

constexpr size_t kMiB = size_t{1} << 20;

// The bytes of a large entry, made a piece at a time: fills piece with the
// bytes from offset on (offsets and sizes are multiples of the piece size,
// except the last).
using Generator = std::function<void(uint64_t offset, uint8_t* piece, size_t count)>;

// Bytes that do not compress: one random MiB, each copy marked by its number.
Generator Noise(uint32_t seed) {
    auto block = std::make_shared<Bytes>(kMiB);
    std::mt19937 random(seed);
    for (uint8_t& byte : *block) byte = static_cast<uint8_t>(random());
    return [block](uint64_t offset, uint8_t* piece, size_t count) {
        for (size_t i = 0; i < count; ++i)
            piece[i] = (*block)[(offset + i) % kMiB] ^ static_cast<uint8_t>((offset + i) / kMiB);
    };
}

// 0, 1, ..., 255, 0, 1, ...
void Counting(uint64_t offset, uint8_t* piece, size_t count) {
    for (size_t i = 0; i < count; ++i) piece[i] = static_cast<uint8_t>(offset + i);
}

uint32_t CrcOf(const Generator& generate, uint64_t size) {
    Bytes piece(16 * kMiB);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint64_t at = 0; at < size; at += piece.size()) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - at));
        generate(at, piece.data(), count);
        crc = TestCrc(crc, piece.data(), count);
    }
    return crc;
}

bool FileHolds(const fs::path& path, const Generator& generate, uint64_t size) {
    std::error_code error;
    if (fs::file_size(path, error) != size) return false;
    std::ifstream in(path, std::ios::binary);
    Bytes expected(16 * kMiB), got(16 * kMiB);
    for (uint64_t at = 0; at < size; at += expected.size()) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(expected.size(), size - at));
        generate(at, expected.data(), count);
        in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(count));
        if (!in || std::memcmp(expected.data(), got.data(), count) != 0) return false;
    }
    return true;
}

// A host that keeps only what these tests look at: millions of progress
// calls would not fit a recording.
struct CountingHost {
    std::vector<std::string> reports; // "code text"
    std::vector<std::string> begun;   // "mode name"
    uint64_t progressCalls = 0;
    uint32_t lastDone = 0;
};
CountingHost* g_host = nullptr;

int32_t ACE_CALL Begin(int32_t mode, const char* name) {
    g_host->begun.push_back(std::to_string(mode) + " " + name);
    return 0;
}
int32_t ACE_CALL Progress(uint32_t done, uint32_t) {
    ++g_host->progressCalls;
    g_host->lastDone = done;
    return 0;
}
int32_t ACE_CALL Report(int32_t code, const char* text) {
    g_host->reports.push_back(std::to_string(code) + (text ? std::string(" ") + text : ""));
    return 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class SizeLimits : public ::testing::Test {
protected:
    SizeLimits() : out_(dir_.Path() / "out"), saved_(fs::current_path()) {
        g_host = &host_;
        HostServices services = DefaultServices();
        services.BeginEntry = Begin;
        services.ReportProgress = Progress;
        services.ReportError = Report;
        InstallServices(services);
        fs::create_directory(out_);
        fs::current_path(out_);
    }
    ~SizeLimits() override {
        fs::current_path(saved_);
        g_host = nullptr;
    }

    // Lists the archive and expects these names with these sizes.
    void ExpectListing(const std::string& path, const std::vector<std::pair<std::string, uint64_t>>& expected) {
        const auto start = std::chrono::steady_clock::now();
        // The host's head bytes: only the first 4096 are read.
        Bytes head(4096);
        std::ifstream file(path, std::ios::binary);
        file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(file.gcount()));
        const Listing listing = ListArchive(path, head);
        ASSERT_NE(listing.openResult, 0);
        ASSERT_EQ(listing.items.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(std::string(listing.items[i].itemName), expected[i].first);
            EXPECT_EQ(listing.items[i].itemSize, expected[i].second) << expected[i].first;
        }
        std::printf("  listed %zu entries in %.1f s\n", listing.items.size(), Seconds(start));
    }

    // Extract or test with no items (everything); returns the reports.
    std::vector<std::string> Run(const std::string& path, bool testOnly, const char* what) {
        host_ = CountingHost{};
        ExtractRequest request;
        std::memset(&request, 0, sizeof request);
        std::snprintf(request.archiveName, sizeof request.archiveName, "%s", path.c_str());
        request.keepPaths = 1;
        request.testOnly = testOnly ? 1 : 0;
        const auto start = std::chrono::steady_clock::now();
        ::Extract(&request);
        std::printf("  %s: %zu entries, %llu pieces, %zu reports in %.1f s\n", what, host_.begun.size(),
                    static_cast<unsigned long long>(host_.progressCalls), host_.reports.size(), Seconds(start));
        return host_.reports;
    }

    TempDir dir_;
    fs::path out_;
    fs::path saved_;
    CountingHost host_;
};

// One big stored entry of 2.25 GiB, a second of 2 GiB, and behind the
// 4 GiB mark a small stored and a small compressed entry.
TEST_F(SizeLimits, DISABLED_ArchiveOver4GiB) {
    struct Big {
        std::string name;
        uint64_t size;
        Generator generate;
    };
    const std::vector<Big> bigs = {{"big1", 2304 * kMiB, Noise(1)}, {"big2", 2048 * kMiB, Noise(2)}};
    const Bytes smallText = [] {
        Bytes text;
        while (text.size() < 100000)
            for (const char* word : {"beyond ", "the ", "four ", "gibibyte ", "mark\n"})
                text.insert(text.end(), word, word + std::strlen(word));
        return text;
    }();
    const std::vector<acewrite::Entry> smalls = {acewrite::StoredFile("after.stored", smallText),
                                                  acewrite::CompressedFile("after.packed", smallText)};

    const auto start = std::chrono::steady_clock::now();
    const std::string path = dir_.File("big.ace");
    {
        std::ofstream file(path, std::ios::binary);
        acewrite::ArchiveHeader header;
        const Bytes archiveHeader = acewrite::ArchiveHeaderBytes(header, 0, false);
        file.write(reinterpret_cast<const char*>(archiveHeader.data()), static_cast<std::streamsize>(archiveHeader.size()));
        Bytes piece(16 * kMiB);
        for (const Big& big : bigs) {
            acewrite::Entry entry = acewrite::StoredFile(big.name, {});
            entry.unpackedSize = static_cast<uint32_t>(big.size);
            entry.crc32 = CrcOf(big.generate, big.size);
            const Bytes bytes = acewrite::FileHeaderBytes(entry, static_cast<uint32_t>(big.size), 0);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            for (uint64_t at = 0; at < big.size; at += piece.size()) {
                big.generate(at, piece.data(), piece.size());
                file.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
            }
        }
        ASSERT_GT(static_cast<uint64_t>(file.tellp()), uint64_t{1} << 32);
        for (const acewrite::Entry& entry : smalls) {
            const Bytes packed = acewrite::PackEntry(entry, {});
            Bytes bytes = acewrite::FileHeaderBytes(entry, static_cast<uint32_t>(packed.size()), 0);
            bytes.insert(bytes.end(), packed.begin(), packed.end());
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        ASSERT_TRUE(file.good());
    }
    std::printf("  wrote %.2f GiB in %.1f s\n", static_cast<double>(fs::file_size(path)) / (1 << 30), Seconds(start));

    ExpectListing(path, {{"big1", bigs[0].size}, {"big2", bigs[1].size}, {"after.stored", smallText.size()},
                         {"after.packed", smallText.size()}});
    EXPECT_TRUE(Run(path, true, "tested").empty());
    EXPECT_EQ(host_.begun.size(), 4u);
    EXPECT_TRUE(Run(path, false, "extracted").empty());
    for (const Big& big : bigs) EXPECT_TRUE(FileHolds(out_ / big.name, big.generate, big.size)) << big.name;
    for (const acewrite::Entry& entry : smalls) EXPECT_EQ(ReadFileBytes((out_ / entry.name).string()), smallText);
}

// A compressed entry of 2.25 GiB: blocks of repeated matches over the
// counting pattern, a few MiB packed.
TEST_F(SizeLimits, DISABLED_CompressedEntryOver2GiB) {
    constexpr int kLength = 257; // the longest match with a distance up to 255
    constexpr uint64_t kSize = 2304 * kMiB;
    std::vector<acewrite::RawBlock> blocks;
    uint64_t size = 0;
    acewrite::RawBlock first;
    for (int byte = 0; byte < 256; ++byte) first.symbols.push_back(acewrite::LiteralSymbol(static_cast<uint8_t>(byte)));
    size = 256;
    blocks.push_back(first);
    while (size < kSize) {
        acewrite::RawBlock block;
        while (block.symbols.size() < acewrite::kMaxBlockSymbols && size < kSize) {
            // Both copy from 256 bytes back: a new distance and its repeat.
            const int length = static_cast<int>(std::min<uint64_t>(kLength, kSize - size));
            if (length < 2) break;
            block.symbols.push_back(block.symbols.size() % 2 == 0 ? acewrite::DistanceMatchSymbol(255, length)
                                                                  : acewrite::RepeatSymbol(0, length));
            size += static_cast<uint64_t>(length);
        }
        blocks.push_back(std::move(block));
    }
    ASSERT_EQ(size, kSize);
    acewrite::Entry entry = acewrite::CompressedFile("huge.packed", {});
    entry.packed = acewrite::WriteRawBlocks(blocks);
    entry.unpackedSize = static_cast<uint32_t>(kSize);
    entry.crc32 = CrcOf(Counting, kSize);
    acewrite::Archive archive;
    archive.entries.push_back(entry);
    archive.entries.push_back(acewrite::StoredFile("after", Bytes{'o', 'k'}));
    const std::string path = WriteArchiveFile(dir_, "huge.ace", archive);
    std::printf("  %.1f MiB packed for %.2f GiB\n", static_cast<double>(entry.packed->size()) / kMiB,
                static_cast<double>(kSize) / (1 << 30));

    ExpectListing(path, {{"huge.packed", kSize}, {"after", 2}});
    EXPECT_TRUE(Run(path, true, "tested").empty());
    EXPECT_EQ(host_.lastDone, 2u);
    EXPECT_TRUE(Run(path, false, "extracted").empty());
    EXPECT_TRUE(FileHolds(out_ / "huge.packed", Counting, kSize));
    EXPECT_EQ(ReadFileBytes((out_ / "after").string()), (Bytes{'o', 'k'}));
}

// A stored and a compressed entry spread over a set of 1000 volumes.
TEST_F(SizeLimits, DISABLED_ThousandVolumes) {
    Bytes text;
    std::mt19937 random(7);
    while (text.size() < 600000) {
        const char* word = std::vector<const char*>{"volume ", "after ", "volume ", "of ", "bytes\n", "split "}[random() % 6];
        text.insert(text.end(), word, word + std::strlen(word));
    }
    // 200 packed bytes per volume; the stored entry grows or shrinks by
    // whole volumes until the set has 1000 (numbers up to 999 have names).
    acewrite::Archive archive;
    archive.volumeDataLimit = 200;
    Bytes noise;
    for (size_t noiseSize = 100100, count = 0; count != 1000;) { // "text" starts mid-volume
        noise.resize(noiseSize);
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
        archive.entries = {acewrite::StoredFile("noise", noise), acewrite::CompressedFile("text", text)};
        count = acewrite::BuildVolumes(archive).size();
        ASSERT_LT(count, 1000u + 200u);
        noiseSize = noiseSize + 200 * 1000 - 200 * count;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> volumes = acewrite::WriteArchive(dir_.File("many.ace"), archive);
    std::printf("  wrote %zu volumes (%zu packed bytes each) in %.1f s; the last is %s\n", volumes.size(),
                *archive.volumeDataLimit, Seconds(start), fs::path(volumes.back()).filename().string().c_str());
    ASSERT_EQ(volumes.size(), 1000u);

    // A listing shows the entries that start in the volume it reads.
    ExpectListing(volumes[0], {{"noise", noise.size()}});
    EXPECT_TRUE(Run(volumes[0], true, "tested").empty());
    EXPECT_TRUE(Run(volumes[0], false, "extracted").empty());
    EXPECT_EQ(ReadFileBytes((out_ / "noise").string()), noise);
    EXPECT_EQ(ReadFileBytes((out_ / "text").string()), text);
}

} // namespace
