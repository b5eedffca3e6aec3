// What extraction leaves on disk: contents, last-write times, attributes,
// directories, empty files.
#include "extract_fixture.h"

#include <chrono>

#include "core/call_state.h"
#include "platform/test_seams.h"
#include "support/dos_time.h"

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::Directory;
using acewrite::StoredFile;

std::time_t LastWrite(const fs::path& path) {
    auto system = std::chrono::file_clock::to_sys(fs::last_write_time(path));
    return std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
}

bool ReadOnly(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

class ExtractFiles : public ExtractTest {};

struct FileCase {
    const char* label;
    uint8_t method;
    size_t size;
    uint32_t attributes;
    int time[6];
};

class ExtractFileCases : public ExtractTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ExtractFileCases, ContentTimeAndAttributes) {
    const FileCase& c = GetParam();
    const int* t = c.time;
    acewrite::Entry entry = StoredFile("f.bin", Text(c.size, static_cast<unsigned>(c.size)));
    entry.method = c.method;
    entry.attributes = c.attributes;
    entry.fileTime = DosTime(t[0], t[1], t[2], t[3], t[4], t[5]);
    Extract(Write(Plain({entry})));

    EXPECT_TRUE(host_.Reports().empty());
    EXPECT_EQ(Contents("f.bin"), entry.data);
    EXPECT_EQ(LastWrite(out_ / "f.bin"), LocalTime(t[0], t[1], t[2], t[3], t[4], t[5]));
    EXPECT_EQ(ReadOnly(out_ / "f.bin"), (c.attributes & ACE_ATTRIBUTE_READONLY) != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExtractFileCases,
    ::testing::Values(FileCase{"Stored", 0, 5000, 0x20, {2020, 6, 15, 12, 30, 0}},
                      FileCase{"Compressed", 1, 300000, 0x20, {1999, 12, 31, 23, 59, 58}},
                      FileCase{"ReadOnly", 1, 10, 0x21, {2001, 1, 2, 3, 4, 6}},
                      FileCase{"WinterTime", 0, 1, 0x00, {2021, 1, 15, 8, 0, 0}},
                      FileCase{"ExactChunk", 0, 4096, 0x20, {2010, 7, 1, 0, 0, 0}},
                      FileCase{"WholeOutputBuffers", 0, 2 * kOutputBufferSize, 0x20, {2010, 7, 1, 0, 0, 0}}),
    CaseLabel());

// Without memory for the read-ahead and the output buffer (nothing of
// 64 KiB is had; the dictionary of these entries is 32 KiB) the archive is
// read and the pieces are written as they come: the same files.
TEST_F(ExtractFiles, SameFilesWithoutBuffers) {
    std::vector<acewrite::Entry> entries = {StoredFile("s", Text(3 * kOutputBufferSize + 100, 1)),
                                            CompressedFile("c", Text(2 * kOutputBufferSize, 2)),
                                            CompressedFile("small", Text(10, 3))};
    for (acewrite::Entry& entry : entries) entry.parameters = 5;
    const std::string archive = Write(Plain(entries));
    g_allocationFaults.failAtOrAbove = kOutputBufferSize;
    Extract(archive);
    g_allocationFaults = AllocationFaults{};
    EXPECT_TRUE(host_.Reports().empty());
    for (const acewrite::Entry& entry : entries) EXPECT_EQ(Contents(entry.name), entry.data) << entry.name;
}

// With a ring of the output buffer's size (nothing above 64 KiB is had),
// a compressed piece that wraps at the ring's end is copied to where the
// output buffer has room for it, at every offset the buffer's fill comes
// to: the file is the entry's data, the buffer never overrun.
TEST_F(ExtractFiles, RingOfTheOutputBufferSize) {
    acewrite::Entry entry = CompressedFile("c", Text(9 * kOutputBufferSize + 1000, 4));
    entry.parameters = 6; // a dictionary of 64 KiB
    const std::string archive = Write(Plain({entry}));
    g_allocationFaults.failAtOrAbove = kOutputBufferSize + 1;
    Extract(archive);
    g_allocationFaults = AllocationFaults{};
    EXPECT_TRUE(host_.Reports().empty());
    EXPECT_EQ(Contents("c"), entry.data);
}

// A stored time that is no valid DOS date leaves the time the system gave.
TEST_F(ExtractFiles, InvalidTimeIsIgnored) {
    const std::time_t start = std::time(nullptr);
    acewrite::Entry entry = StoredFile("f", BytesOf("f"));
    entry.fileTime = 0; // month 0, day 0
    Extract(Write(Plain({entry})));
    EXPECT_TRUE(host_.Reports().empty());
    EXPECT_EQ(Contents("f"), BytesOf("f"));
    EXPECT_GE(LastWrite(out_ / "f"), start - 60);
}

// An empty file: created, announced to BeginEntry, no progress; its CRC is
// that of no data (0xFFFFFFFF), and a different stored value is reported.
TEST_F(ExtractFiles, ZeroLengthFile) {
    for (uint8_t method : {0, 1}) {
        for (bool goodCrc : {true, false}) {
            SCOPED_TRACE(::testing::Message() << int(method) << goodCrc);
            host_.Clear();
            acewrite::Entry entry = StoredFile("empty", {});
            entry.method = method;
            if (!goodCrc) entry.crc32 = 0;
            Extract(Write(Plain({entry})));
            std::vector<std::string> expected = {"BeginEntry 0 empty"};
            if (!goodCrc) expected.push_back("ReportError 0 empty");
            EXPECT_EQ(TraceOf({"BeginEntry", "ReportProgress", "ReportError"}), expected);
            EXPECT_TRUE(fs::is_regular_file(out_ / "empty"));
            EXPECT_EQ(fs::file_size(out_ / "empty"), 0u);
        }
    }
}

// Directories are made, or found in place without a report; files go into them.
TEST_F(ExtractFiles, Directories) {
    fs::create_directory(out_ / "old");
    acewrite::Entry old = Directory("old");
    old.attributes |= ACE_ATTRIBUTE_READONLY; // files still go into it
    old.fileTime = DosTime(2000, 1, 1, 0, 0, 0);
    Extract(Write(Plain({old, Directory("new"), Directory("new\\sub"), StoredFile("new\\sub\\f", BytesOf("f")),
                         StoredFile("old\\g", BytesOf("g"))})));

    EXPECT_TRUE(host_.Reports().empty());
    EXPECT_EQ(Output(), (std::vector<std::string>{"new", "new/sub", "new/sub/f", "old", "old/g"}));
    EXPECT_EQ(TraceOf({"AnnounceOutput", "ConfirmOutput", "BeginEntry"}),
              (std::vector<std::string>{"AnnounceOutput old", "AnnounceOutput new", "AnnounceOutput new\\sub",
                                        "AnnounceOutput new\\sub\\f",
                                        "ConfirmOutput 1 " + std::to_string(acewrite::kDefaultFileTime) + " new\\sub\\f",
                                        "BeginEntry 0 new\\sub\\f", "AnnounceOutput old\\g",
                                        "ConfirmOutput 1 " + std::to_string(acewrite::kDefaultFileTime) + " old\\g",
                                        "BeginEntry 0 old\\g"}));
}

// A read-only entry given up after it was written is still removed.
TEST_F(ExtractFiles, ReadOnlyFileRemovedOnAbort) {
    acewrite::Entry entry = StoredFile("ro", Text(3000));
    entry.attributes = 0x21;
    int polls = 0;
    // After the header, each of the two pieces, before the CRC check, then after the close.
    host_.pollAbort = [&] { return int32_t{++polls == 5}; };
    Extract(Write(Plain({entry})));
    EXPECT_TRUE(Output().empty());
}

} // namespace
} // namespace extract_test
