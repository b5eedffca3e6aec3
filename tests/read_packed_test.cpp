// ReadPacked: an entry's packed bytes across the volumes of a set, and
// what happens when the next volume is declined, missing or damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "archive/archive_file.h"
#include "archive/header.h"
#include "platform/test_seams.h"
#include "support/archive_files.h"
#include "support/recording_host.h"
#include "support/test_call.h"
#include "support/temp_dir.h"

namespace {

using acewrite::Archive;
using acewrite::Bytes;
using acewrite::WriteBytes;

Bytes Pattern(size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// "split" (1000 bytes) cut at the given offsets, then "later" behind it.
Archive SplitSet(std::vector<size_t> splits) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("split", Pattern(1000)));
    archive.entries.back().splits = std::move(splits);
    archive.entries.push_back(acewrite::StoredFile("later", Bytes(5, 'L')));
    return archive;
}

class ReadPackedTest : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }
    void TearDown() override {
        CloseArchive(state.call);
        state.Release();
    }

    // Writes the set and opens its first volume on the first entry's header,
    // as the extraction driver would, with a read-ahead of readAhead bytes
    // (0: every read straight from the file).
    void OpenSet(const Archive& archive, uint32_t readAhead = kReadAheadSize) {
        volumes = acewrite::WriteArchive(dir.File("set.ace"), archive);
        ASSERT_TRUE(StoreArchivePath(state.archivePath, volumes[0].c_str()));
        ASSERT_TRUE(state.Prepare());
        state.call.readAhead.capacity = readAhead;
        ASSERT_TRUE(OpenArchive(state.call, true));
        ASSERT_TRUE(ReadHeader(state.call, true));
        host.Clear();
    }
    std::vector<std::string> Requests() const {
        std::vector<std::string> paths;
        for (const ServiceCall& call : host.Calls("RequestNextVolume")) paths.push_back(call.text);
        return paths;
    }

    RecordingHost host;
    TestCall state;
    TempDir dir;
    std::vector<std::string> volumes;
};

struct SplitCase {
    std::vector<size_t> splits;
    uint32_t request; // bytes asked for per call
};

class ReadAcross : public ReadPackedTest,
                   public ::testing::WithParamInterface<std::tuple<SplitCase, uint32_t>> {};

// Read in pieces of any size, through a read-ahead of any size, the parts
// concatenate to the entry's bytes, and each volume is asked for once;
// afterwards the walk goes on in the volume where the entry ended.
TEST_P(ReadAcross, DeliversTheWholeEntry) {
    const SplitCase& c = std::get<0>(GetParam());
    OpenSet(SplitSet(c.splits), std::get<1>(GetParam()));
    Bytes got;
    Bytes piece(c.request);
    for (;;) {
        const uint32_t n = ReadPacked(state.call, piece.data(), c.request);
        if (n == 0) break;
        ASSERT_LE(n, c.request);
        got.insert(got.end(), piece.begin(), piece.begin() + n);
    }
    EXPECT_EQ(Pattern(1000), got);
    EXPECT_EQ(std::vector<std::string>(volumes.begin() + 1, volumes.end()), Requests());
    EXPECT_TRUE(host.Reports().empty());
    EXPECT_FALSE(state.call.errorFlag);
    ASSERT_TRUE(ReadHeader(state.call, true));
    EXPECT_STREQ("later", HeaderName(state.call.header));
    EXPECT_FALSE(ReadHeader(state.call, true));
}

INSTANTIATE_TEST_SUITE_P(Splits, ReadAcross,
                         ::testing::Combine(::testing::Values(SplitCase{{}, 4096}, SplitCase{{400}, 4096},
                                                              SplitCase{{400}, 400}, SplitCase{{400}, 7},
                                                              SplitCase{{1, 2, 3, 999}, 4096},
                                                              SplitCase{{1, 2, 3, 999}, 1}, SplitCase{{1000}, 1000},
                                                              SplitCase{{100, 200, 300, 400, 500}, 1024},
                                                              SplitCase{{512, 513}, 512}),
                                            ::testing::Values(0u, 1u, 100u, 401u, kReadAheadSize)));

// A request that ends exactly where this volume's part ends switches within
// the call: the continuation header is read before it returns.
TEST_F(ReadPackedTest, RequestEndingAtTheVolumeEndSwitchesInside) {
    OpenSet(SplitSet({400}));
    Bytes buffer(400);
    EXPECT_EQ(400u, ReadPacked(state.call, buffer.data(), 400));
    EXPECT_EQ((std::vector<std::string>{volumes[1]}), Requests());
    EXPECT_EQ(volumes[1], std::string(state.archivePath));
    EXPECT_EQ(600u, state.call.packedLeft);
    EXPECT_EQ(acewrite::kFileContinuedFromPrevious | acewrite::kFileSkipCount, state.call.header.headFlags);
}

// A request larger than this volume's rest is served from both in one call.
TEST_F(ReadPackedTest, OneRequestFromTwoVolumes) {
    OpenSet(SplitSet({400}));
    Bytes first(300);
    ASSERT_EQ(300u, ReadPacked(state.call, first.data(), 300));
    Bytes buffer(500);
    EXPECT_EQ(500u, ReadPacked(state.call, buffer.data(), 500));
    const Bytes data = Pattern(1000);
    EXPECT_EQ(Bytes(data.begin() + 300, data.begin() + 800), buffer);
    EXPECT_EQ(1u, Requests().size());
    EXPECT_EQ(200u, state.call.packedLeft);
}

// Nothing left means nothing read, and no switch even with 0x2000 set.
TEST_F(ReadPackedTest, NothingLeftDoesNotSwitch) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("empty", {}));
    archive.entries.back().flags = acewrite::kFileContinuesInNext;
    archive.entries.push_back(acewrite::StoredFile("next", {1}));
    OpenSet(archive);
    ASSERT_EQ(0u, state.call.packedLeft);
    Bytes buffer(10);
    EXPECT_EQ(0u, ReadPacked(state.call, buffer.data(), 10));
    EXPECT_TRUE(host.calls.empty());
    ASSERT_TRUE(ReadHeader(state.call, true));
    EXPECT_STREQ("next", HeaderName(state.call.header));
}

TEST_F(ReadPackedTest, DeclinedVolumeEndsTheDataWithoutReport) {
    OpenSet(SplitSet({400}));
    host.nextVolume = [](char*) { return 0x100; }; // only the low 8 bits count
    Bytes buffer(1000);
    EXPECT_EQ(400u, ReadPacked(state.call, buffer.data(), 1000));
    EXPECT_EQ(1u, Requests().size());
    EXPECT_TRUE(host.Reports().empty());
    EXPECT_FALSE(state.call.errorFlag);
    // No volume is open any more: nothing more to read, no header.
    EXPECT_EQ(0u, ReadPacked(state.call, buffer.data(), 1000));
    EXPECT_FALSE(ReadHeader(state.call, true));
    EXPECT_EQ(1u, Requests().size());
    EXPECT_TRUE(host.Reports().empty());
}

struct BrokenCase {
    const char* what;
    std::vector<std::string> reports; // "code text"
};

class BrokenNextVolume : public ReadPackedTest, public ::testing::WithParamInterface<BrokenCase> {};

// A next volume that is missing, holds no archive header or whose
// continuation header is damaged: reported, errorFlag set, nothing more
// read in this call or later ones.
TEST_P(BrokenNextVolume, SetsTheErrorFlag) {
    OpenSet(SplitSet({400}));
    const std::string what = GetParam().what;
    if (what == "missing") {
        std::filesystem::remove(volumes[1]);
    } else if (what == "no archive header") {
        WriteBytes(volumes[1], Bytes(3000, 'x'));
    } else if (what == "damaged continuation") {
        Bytes bytes = ReadFileBytes(volumes[1]);
        const size_t header = acewrite::ArchiveHeaderBytes(acewrite::ArchiveHeader{}, 1, true).size();
        bytes[header] ^= 1; // the continuation header's check value
        WriteBytes(volumes[1], bytes);
    } else if (what == "ends after its archive header") {
        Bytes bytes = ReadFileBytes(volumes[1]);
        bytes.resize(acewrite::ArchiveHeaderBytes(acewrite::ArchiveHeader{}, 1, true).size());
        WriteBytes(volumes[1], bytes);
    }
    Bytes buffer(1000);
    EXPECT_EQ(400u, ReadPacked(state.call, buffer.data(), 1000));
    std::vector<std::string> reports;
    for (const ServiceCall& call : host.Calls("ReportError"))
        reports.push_back(std::to_string(call.numbers[0]) + (call.nullText ? "" : " " + call.text));
    std::vector<std::string> expected;
    for (const std::string& report : GetParam().reports)
        expected.push_back(report.find("VOLUME") == std::string::npos
                               ? report
                               : report.substr(0, report.find("VOLUME")) + volumes[1]);
    EXPECT_EQ(expected, reports);
    EXPECT_TRUE(state.call.errorFlag);
    host.Clear();
    EXPECT_EQ(0u, ReadPacked(state.call, buffer.data(), 1000));
    EXPECT_TRUE(host.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Volumes, BrokenNextVolume,
                         ::testing::Values(BrokenCase{"missing", {"1 VOLUME", "1 VOLUME"}},
                                           BrokenCase{"no archive header", {"4 VOLUME", "1 VOLUME"}},
                                           BrokenCase{"damaged continuation", {"4", "6"}},
                                           BrokenCase{"ends after its archive header", {"6"}}),
                         [](const auto& test) {
                             std::string name = test.param.what;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

// The host may name another file in the path it is given.
TEST_F(ReadPackedTest, HostMayRenameTheNextVolume) {
    OpenSet(SplitSet({400}));
    const std::string moved = dir.File("moved.bin");
    std::filesystem::rename(volumes[1], moved);
    host.nextVolume = [&](char* path) {
        std::memset(path, 'z', ACE_ARCHIVE_PATH_SIZE); // even unterminated, the path stays within its storage
        std::memcpy(path, moved.c_str(), moved.size() + 1);
        return 1;
    };
    Bytes buffer(1000);
    EXPECT_EQ(1000u, ReadPacked(state.call, buffer.data(), 1000));
    EXPECT_EQ(Pattern(1000), buffer);
    EXPECT_EQ(moved, std::string(state.archivePath));
    // The names go on from the one the host gave.
    NextVolumeName(state.archivePath);
    EXPECT_EQ(dir.File("moved.C00"), std::string(state.archivePath));
}

// A volume that ends before its part of the entry: the read comes up
// short without a report, the missing bytes keep the buffer's contents,
// and the next volume is still taken.
TEST_F(ReadPackedTest, TruncatedVolumeComesUpShort) {
    OpenSet(SplitSet({400}));
    Bytes first = ReadFileBytes(volumes[0]);
    CloseArchive(state.call);
    first.resize(first.size() - 10);
    WriteBytes(volumes[0], first);
    ASSERT_TRUE(OpenArchive(state.call, true));
    ASSERT_TRUE(ReadHeader(state.call, true));
    host.Clear();

    Bytes buffer(1000, 0xEE);
    EXPECT_EQ(990u, ReadPacked(state.call, buffer.data(), 1000));
    const Bytes data = Pattern(1000);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 390), Bytes(buffer.begin(), buffer.begin() + 390));
    EXPECT_EQ(Bytes(10, 0xEE), Bytes(buffer.begin() + 390, buffer.begin() + 400));
    EXPECT_EQ(Bytes(data.begin() + 400, data.end()), Bytes(buffer.begin() + 400, buffer.end()));
    EXPECT_TRUE(host.Reports().empty());
}

// What an entry's reader leaves unread, the next header read moves over.
TEST_F(ReadPackedTest, AbandonedEntryIsSkippedExactly) {
    OpenSet(SplitSet({}));
    Bytes buffer(300);
    ASSERT_EQ(300u, ReadPacked(state.call, buffer.data(), 300));
    EXPECT_EQ(700u, state.call.packedLeft);
    ASSERT_TRUE(ReadHeader(state.call, true));
    EXPECT_STREQ("later", HeaderName(state.call.header));
}

#if !defined(_WIN32)
// The two cases below read straight from the file, so that the seam's
// failure falls on the read named (a read-ahead would hold these small
// volumes whole after the search).

// A failed read of the chunk that uses up this volume's part: code 6 and
// errorFlag, the switch is still made, and then the loop ends.
TEST_F(ReadPackedTest, ReadFailureStillSwitchesThenStops) {
    OpenSet(SplitSet({400}), 0);
    g_readFaults.callsBeforeFailure = 0;
    Bytes buffer(1000);
    EXPECT_EQ(0u, ReadPacked(state.call, buffer.data(), 1000));
    g_readFaults = ReadFaults{};
    EXPECT_EQ(std::vector<int32_t>{ACE_READ_FAILED}, host.Reports());
    EXPECT_EQ(1u, Requests().size());
    EXPECT_TRUE(state.call.errorFlag);
    EXPECT_EQ(600u, state.call.packedLeft);
    EXPECT_EQ(0u, ReadPacked(state.call, buffer.data(), 1000));
}

// A continuation header whose read fails in the next volume: one code 6,
// from the header read, not a second one from the switch.
TEST_F(ReadPackedTest, FailedContinuationReadIsReportedOnce) {
    OpenSet(SplitSet({400}), 0);
    const int64_t archiveHeader =
        static_cast<int64_t>(acewrite::ArchiveHeaderBytes(acewrite::ArchiveHeader{}, 1, true).size());
    // This volume's 400 bytes, the search's window over the whole next
    // volume, its archive header read again; then the continuation fails.
    g_readFaults.bytesBeforeFailure =
        400 + static_cast<int64_t>(std::filesystem::file_size(volumes[1])) + archiveHeader;
    Bytes buffer(1000);
    EXPECT_EQ(400u, ReadPacked(state.call, buffer.data(), 1000));
    g_readFaults = ReadFaults{};
    EXPECT_EQ(std::vector<int32_t>{ACE_READ_FAILED}, host.Reports());
    EXPECT_TRUE(state.call.errorFlag);
}
#endif

TEST_F(ReadPackedTest, NothingWhileTheErrorFlagIsSet) {
    OpenSet(SplitSet({}));
    state.call.errorFlag = true;
    Bytes buffer(100);
    EXPECT_EQ(0u, ReadPacked(state.call, buffer.data(), 100));
    EXPECT_EQ(1000u, state.call.packedLeft);
}

} // namespace
