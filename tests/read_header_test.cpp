// Block headers as a listing meets them: header sizes up to 65535 with the
// check over every byte, damaged and short headers, blocks of other types,
// skip counts and truncated files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "archive/header.h"
#include "plugin/plugin_state.h"
#include "support/archive_files.h"
#include "support/listing.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

using acewrite::Archive;
using acewrite::Bytes;
using acewrite::Entry;

class ReadHeaderTest : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }

    int32_t OpenFile(const std::string& path) {
        const Bytes head = HeadBytes(path);
        return Open(path.c_str(), head.data(), static_cast<int32_t>(head.size()));
    }
    // Each GetListItem call as the entry's name or "end", each report as
    // "report N", for `calls` calls.
    std::vector<std::string> Walk(int calls) {
        std::vector<std::string> trace;
        for (int i = 0; i < calls; ++i) {
            host.Clear();
            ListItem item;
            ListItemDetails details;
            const int32_t result = GetListItem(&item, &details);
            for (int32_t code : host.Reports()) trace.push_back("report " + std::to_string(code));
            trace.push_back(result ? std::string(item.itemName) : "end");
        }
        return trace;
    }
    void CloseFile() {
        ArchiveInfo info;
        Close(&info);
    }
    std::vector<int64_t> CrcCounts() const {
        std::vector<int64_t> counts;
        for (const ServiceCall& call : host.Calls("UpdateCrc")) counts.push_back(call.numbers[1]);
        return counts;
    }

    RecordingHost host;
    TempDir dir;
};

struct SizeCase {
    size_t headSize;
    std::vector<int64_t> pieces; // the counts the check value is computed over
};

class HeaderSize : public ReadHeaderTest, public ::testing::WithParamInterface<SizeCase> {};

// Bytes beyond the first 2040 go through the scratch area in pieces of
// 1024 and count in the check; the next block follows right after.
TEST_P(HeaderSize, IsReadAndCheckedWhole) {
    const SizeCase& c = GetParam();
    Archive archive;
    archive.header.padding = c.headSize - 27;
    Entry entry = acewrite::StoredFile("name", Bytes(10, 'x'));
    entry.padding = c.headSize - 31 - 4;
    archive.entries.push_back(entry);
    archive.entries.push_back(acewrite::StoredFile("after", {}));
    const std::string path = WriteArchiveFile(dir, "big.ace", archive);

    host.recordCrc = true;
    ASSERT_EQ(1, OpenFile(path));
    EXPECT_EQ(c.pieces, CrcCounts());
    host.Clear();
    ListItem item;
    ListItemDetails details;
    ASSERT_EQ(1, GetListItem(&item, &details));
    EXPECT_STREQ("name", item.itemName);
    EXPECT_EQ(c.pieces, CrcCounts());
    ASSERT_EQ(1, GetListItem(&item, &details));
    EXPECT_STREQ("after", item.itemName);
    EXPECT_TRUE(host.Reports().empty());
    CloseFile();
}

std::vector<int64_t> Pieces65535() {
    std::vector<int64_t> pieces{2040};
    pieces.insert(pieces.end(), 62, 1024);
    pieces.push_back(7);
    return pieces;
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeaderSize,
                         ::testing::Values(SizeCase{100, {100}}, SizeCase{2040, {2040}}, SizeCase{2041, {2040, 1}},
                                           SizeCase{3064, {2040, 1024}},
                                           SizeCase{5000, {2040, 1024, 1024, 912}},
                                           SizeCase{65535, Pieces65535()}));

// A damaged byte beyond the first 2040 fails the check like any other.
TEST_F(ReadHeaderTest, CheckCoversTheScratchBytes) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("big", {}));
    archive.entries.back().padding = 4000;
    archive.entries.push_back(acewrite::StoredFile("next", {}));
    Bytes bytes = acewrite::Build(archive);
    const size_t fileHeaderAt = acewrite::ArchiveHeaderBytes(archive.header, 0, false).size();
    bytes[fileHeaderAt + 4 + 3500] ^= 0x40;
    const std::string path = WriteFile(dir, "a.ace", bytes);
    ASSERT_EQ(1, OpenFile(path));
    EXPECT_EQ((std::vector<std::string>{"report 4", "end", "next", "end"}), Walk(3));
    CloseFile();
}

Entry Named(const std::string& name) { return acewrite::StoredFile(name, Bytes(name.size() * 10, 'd')); }

Entry Damaged() {
    Entry entry = Named("damaged");
    entry.overrides.damageCrc = true;
    return entry;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// GetListItem calls in a walk: the entries that are no report.
int Calls(const std::vector<std::string>& walk) {
    return static_cast<int>(std::count_if(walk.begin(), walk.end(), [](const std::string& step) {
        return step.rfind("report", 0) != 0;
    }));
}

// A raw header (the bytes after the prefix) with a matching check value.
Entry Raw(Bytes header) {
    Entry entry;
    entry.rawHeader = std::move(header);
    return entry;
}

struct SequenceCase {
    const char* what;
    std::vector<Entry> between; // blocks between "before" and "after"
    std::vector<std::string> walk;
};

class HeaderSequence : public ReadHeaderTest, public ::testing::WithParamInterface<SequenceCase> {};

// After a header that fails, GetListItem returns 0 (with code 4); the next
// call reads on behind it, skipping the data the damaged header claims.
TEST_P(HeaderSequence, ListsAroundTheBlock) {
    Archive archive;
    archive.entries.push_back(Named("before"));
    for (const Entry& entry : GetParam().between) archive.entries.push_back(entry);
    archive.entries.push_back(Named("after"));
    ASSERT_EQ(1, OpenFile(WriteArchiveFile(dir, "a.ace", archive)));
    EXPECT_EQ(GetParam().walk, Walk(Calls(GetParam().walk)));
    CloseFile();
}

const std::vector<std::string> kPassedOver = {"before", "after", "end", "end"};
const std::vector<std::string> kOneDamaged = {"before", "report 4", "end", "after", "end"};

INSTANTIATE_TEST_SUITE_P(
    Blocks, HeaderSequence,
    ::testing::Values(
        SequenceCase{"nothing between", {}, kPassedOver},
        SequenceCase{"damaged check value", {Damaged()}, kOneDamaged},
        SequenceCase{"two damaged", {Damaged(), Damaged()}, {"before", "report 4", "end", "report 4", "end", "after"}},
        SequenceCase{"type 2 with data", {acewrite::OtherBlock(2, 0, {1, 2, 3}, Bytes(777, 'q'))}, kPassedOver},
        SequenceCase{"type 255 without data", {acewrite::OtherBlock(255, 0x8000)}, kPassedOver},
        SequenceCase{"archive header between", {acewrite::OtherBlock(0, 0, Bytes(24, 0))}, kPassedOver},
        SequenceCase{"type 2 holding just type and flags", {Raw({2, 0, 0})}, kPassedOver},
        SequenceCase{"type 2 holding its skip count", {Raw({2, 1, 0, 0, 0, 0, 0})}, kPassedOver},
        // Shorter than what type and flags call for: damaged, even with a matching check value.
        SequenceCase{"header size 0", {Raw({})}, kOneDamaged},
        SequenceCase{"type 2 without its flags", {Raw({2, 0})}, kOneDamaged},
        SequenceCase{"type 2 without its whole skip count", {Raw({2, 1, 0, 0, 0, 0})}, kOneDamaged},
        SequenceCase{"file header of 30 bytes", {Raw(Concat({1, 1, 0, 0, 0, 0, 0}, Bytes(23, 0)))}, kOneDamaged},
        SequenceCase{"archive header of 26 bytes", {Raw(Concat({0, 0, 0}, Bytes(23, 0)))}, kOneDamaged}),
    [](const auto& test) {
        std::string name = test.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A block of another type: true, its skip count taken, the typed fields of
// the record left as the file header before set them.
TEST_F(ReadHeaderTest, OtherTypeKeepsTheTypedFields) {
    Archive archive;
    archive.entries.push_back(Named("before"));
    archive.entries.back().attributes = 0x1234;
    archive.entries.push_back(acewrite::OtherBlock(2, 0x0100, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, Bytes(321, 'q')));
    archive.entries.push_back(Named("after"));
    ASSERT_EQ(1, OpenFile(WriteArchiveFile(dir, "a.ace", archive)));
    EXPECT_EQ((std::vector<std::string>{"before"}), Walk(1));
    const FileHeader before = g_call.header.file;

    ASSERT_TRUE(ReadHeader(g_call, true));
    EXPECT_EQ(2, g_call.header.headType);
    EXPECT_EQ(0x0101, g_call.header.headFlags);
    EXPECT_EQ(321u, g_call.packedLeft);
    EXPECT_EQ(0, std::memcmp(&before, &g_call.header.file, sizeof before));
    EXPECT_EQ((std::vector<std::string>{"after", "end"}), Walk(2));
    CloseFile();
}

// Skip counts are unsigned forward moves: 2^31 and more land past the end.
// As a signed move, 2^32 - (header length) would land on the header again.
TEST_F(ReadHeaderTest, LargeSkipCountsMoveForward) {
    acewrite::Entry huge = acewrite::StoredFile("huge", {});
    const uint32_t headerLength = static_cast<uint32_t>(acewrite::FileHeaderBytes(huge, 0, 0).size());
    for (uint32_t packedSize : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0u - headerLength}) {
        Archive archive;
        archive.entries.push_back(huge);
        archive.entries.back().packedSize = packedSize;
        archive.entries.push_back(Named("after"));
        ASSERT_EQ(1, OpenFile(WriteArchiveFile(dir, "a.ace", archive)));
        EXPECT_EQ((std::vector<std::string>{"huge", "end", "end"}), Walk(3)) << packedSize;
        CloseFile();
    }
}

// A file that ends inside an entry's data, or before a header's 4-byte
// prefix is whole: the listing ends there without a report. A file that
// ends after a header's prefix and before its last byte is a truncated
// archive: the header is damage (code 4), not the archive's end.
TEST_F(ReadHeaderTest, TruncatedFiles) {
    Archive archive;
    archive.entries.push_back(Named("first"));
    archive.entries.push_back(Named("second"));
    archive.entries.back().padding = 3000;
    const Bytes whole = acewrite::Build(archive);
    const size_t archiveHeader = acewrite::ArchiveHeaderBytes(archive.header, 0, false).size();
    const size_t first = acewrite::FileHeaderBytes(archive.entries[0], 50, 0).size() + 50;
    const size_t second = acewrite::FileHeaderBytes(archive.entries[1], 50, 0).size();
    struct Case {
        size_t length;
        std::vector<std::string> walk;
    };
    const Case cases[] = {
        {archiveHeader, {"end", "end"}},
        {archiveHeader + 3, {"end", "end"}},                  // in the prefix
        {archiveHeader + 4, {"report 4", "end", "end"}},      // the prefix alone
        {archiveHeader + 20, {"report 4", "end", "end"}},     // in the header
        {archiveHeader + first - 1, {"first", "end", "end"}}, // in the data
        {archiveHeader + first + 2, {"first", "end", "end"}},
        {archiveHeader + first + 4 + 2039, {"first", "report 4", "end", "end"}}, // in the held part
        {archiveHeader + first + 4 + 2040, {"first", "report 4", "end", "end"}}, // held whole, scratch not begun
        {archiveHeader + first + 2500, {"first", "report 4", "end", "end"}},     // in the scratch part
        {archiveHeader + first + second - 1, {"first", "report 4", "end", "end"}}, // the last header byte missing
        {whole.size() - 1, {"first", "second", "end", "end"}}, // in the last data
        {whole.size(), {"first", "second", "end", "end"}},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile(dir, "cut.ace", Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(c.length)));
        ASSERT_EQ(1, OpenFile(path)) << c.length;
        EXPECT_EQ(c.walk, Walk(Calls(c.walk))) << c.length;
        CloseFile();
    }
}

} // namespace
