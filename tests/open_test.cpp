// Open and Close: recognising an archive in the host's head bytes, finding
// its header in the file (also behind a stub), the results and reports,
// and the archive description Close gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/call_state.h"
#include "platform/test_seams.h"
#include "support/archive_files.h"
#include "support/listing.h"
#include "support/random_bytes.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

using acewrite::Archive;
using acewrite::Bytes;

const Bytes kSignature = {'*', '*', 'A', 'C', 'E', '*', '*'};

Archive TwoFiles() {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("one.txt", Bytes{'1'}));
    archive.entries.push_back(acewrite::StoredFile("two.txt", Bytes{'2', '2'}));
    return archive;
}

class OpenTest : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }
    int32_t OpenWithHead(const std::string& path, const Bytes& head) {
        return Open(path.c_str(), head.data(), static_cast<int32_t>(head.size()));
    }
    RecordingHost host;
    TempDir dir;
};

// headLength of 14 or less cannot show a signature at 7 with a byte after
// it; with 15 the scan finds it. A missing file tells whether Open went on
// to open it.
TEST_F(OpenTest, HeadMustHoldTheSignatureAndOneMoreByte) {
    const Bytes archive = acewrite::Build(TwoFiles());
    const std::string missing = dir.File("missing.ace");
    for (size_t length = 0; length <= 14; ++length) {
        const Bytes head(archive.begin(), archive.begin() + static_cast<ptrdiff_t>(length));
        EXPECT_EQ(0, OpenWithHead(missing, head)) << length;
    }
    EXPECT_TRUE(host.calls.empty());

    const Bytes head(archive.begin(), archive.begin() + 15);
    EXPECT_EQ(0, OpenWithHead(missing, head));
    ASSERT_EQ(std::vector<int32_t>{ACE_OPEN_FAILED}, host.Reports());
    EXPECT_EQ(missing, host.Calls("ReportError")[0].text);
}

TEST_F(OpenTest, NegativeHeadLengthFindsNothing) {
    const Bytes archive = acewrite::Build(TwoFiles());
    EXPECT_EQ(0, Open(dir.File("missing.ace").c_str(), archive.data(), -5));
    EXPECT_EQ(0, Open(dir.File("missing.ace").c_str(), archive.data(), INT32_MIN));
    EXPECT_TRUE(host.calls.empty());
}

// Positions 0 to 6 of head are never tried: an archive header has 7 bytes
// before its signature.
TEST_F(OpenTest, HeadPositionsBelowSevenAreNoCandidates) {
    for (size_t at = 0; at < 7; ++at) {
        Bytes head(64, 'x');
        std::copy(kSignature.begin(), kSignature.end(), head.begin() + static_cast<ptrdiff_t>(at));
        EXPECT_EQ(0, OpenWithHead(dir.File("missing.ace"), head)) << at;
    }
    EXPECT_TRUE(host.calls.empty());
}

// The signature in head sets sfxOffset; the file is searched on its own.
TEST_F(OpenTest, SfxOffsetComesFromTheHeadScan) {
    const std::string path = WriteArchiveFile(dir, "a.ace", TwoFiles());
    Bytes head(200, 'x');
    std::copy(kSignature.begin(), kSignature.end(), head.begin() + 50);
    std::copy(kSignature.begin(), kSignature.end(), head.begin() + 120);
    const Listing listing = ListArchive(path, head);
    EXPECT_EQ(1, listing.openResult);
    EXPECT_EQ(43, +listing.info.sfxOffset);
    EXPECT_EQ(2u, listing.items.size());
}

TEST_F(OpenTest, UnopenableFileIsReportedWithCodeOne) {
    const Bytes head = acewrite::Build(TwoFiles());
    const std::string path = dir.File("no such.ace");
    EXPECT_EQ(0, OpenWithHead(path, head));
    EXPECT_EQ((std::vector<std::string>{"ReportError 1 " + path}), host.Trace());
    // A directory cannot be opened as an archive either.
    host.Clear();
    EXPECT_EQ(0, OpenWithHead(dir.Path().string(), head));
    EXPECT_EQ(std::vector<int32_t>{ACE_OPEN_FAILED}, host.Reports());
}

TEST_F(OpenTest, NameTooLongForTheArchivePathIsRefused) {
    const std::string path = WriteArchiveFile(dir, "a.ace", TwoFiles());
    const Bytes head = HeadBytes(path);
    const std::string longName(600, 'n');
    EXPECT_EQ(0, OpenWithHead(longName, head));
    EXPECT_EQ(std::vector<int32_t>{ACE_OPEN_FAILED}, host.Reports());
    EXPECT_EQ(1, OpenWithHead(path, head));
    ArchiveInfo info;
    Close(&info);
}

// A file whose head shows the signature but in which no header passes its
// check: 0, and nothing reported.
TEST_F(OpenTest, NoValidHeaderIsNotReported) {
    Archive archive = TwoFiles();
    archive.header.overrides.damageCrc = true;
    const std::string damaged = WriteArchiveFile(dir, "damaged.ace", archive);
    EXPECT_EQ(0, ListArchive(damaged).openResult);

    Bytes fake(100, 'x');
    std::copy(kSignature.begin(), kSignature.end(), fake.begin() + 7);
    const std::string notArchive = WriteFile(dir, "fake.ace", fake);
    EXPECT_EQ(0, ListArchive(notArchive).openResult);

    const std::string empty = WriteFile(dir, "empty.ace", {});
    EXPECT_EQ(0, ListArchive(empty, fake).openResult);
    EXPECT_TRUE(host.calls.empty()) << host.Trace().front();
}

struct CloseFlagsCase {
    uint16_t archiveFlags;
    int32_t openResult;
    int32_t multiVolume, hasComment, hasRecovery, isLocked, isSolid, hasAuthenticity;
};

class CloseFlags : public OpenTest, public ::testing::WithParamInterface<CloseFlagsCase> {};

// Close reports the archive header's flags, whatever the file headers read
// since carry (their bits 0x1000, 0x2000 and 0x4000 mean other things).
TEST_P(CloseFlags, DescribeTheArchiveHeader) {
    const CloseFlagsCase& c = GetParam();
    Archive archive = TwoFiles();
    archive.header.exactFlags = c.archiveFlags;
    archive.entries[1].flags = acewrite::kFileContinuedFromPrevious | acewrite::kFileContinuesInNext |
                               acewrite::kFileEncrypted | acewrite::kFileComment;
    const std::string path = WriteArchiveFile(dir, "a.ace", archive);

    ArchiveInfo info;
    std::memset(&info, 0xAB, sizeof info);
    const Bytes head = HeadBytes(path);
    ASSERT_EQ(c.openResult, OpenWithHead(path, head));
    ListItem item;
    ListItemDetails details;
    while (GetListItem(&item, &details) == 1) {
    }
    Close(&info);
    EXPECT_STREQ("ACE", info.formatName);
    EXPECT_EQ(0, +info.sfxOffset);
    EXPECT_EQ(c.multiVolume, +info.multiVolume);
    EXPECT_EQ(c.hasComment, +info.hasComment);
    EXPECT_EQ(c.hasRecovery, +info.hasRecovery);
    EXPECT_EQ(c.isLocked, +info.isLocked);
    EXPECT_EQ(c.isSolid, +info.isSolid);
    EXPECT_EQ(c.hasAuthenticity, +info.hasAuthenticity);
    for (uint8_t byte : info.hostArea4) EXPECT_EQ(0xAB, byte);
    for (uint8_t byte : info.hostArea126) EXPECT_EQ(0xAB, byte);
    EXPECT_TRUE(host.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Flags, CloseFlags,
                         ::testing::Values(CloseFlagsCase{0x0000, 1, 0, 0, 0, 0, 0, 0},
                                           CloseFlagsCase{0x0800, 2, 1, 0, 0, 0, 0, 0},
                                           CloseFlagsCase{0x0002, 1, 0, 1, 0, 0, 0, 0},
                                           CloseFlagsCase{0x2000, 1, 0, 0, 1, 0, 0, 0},
                                           CloseFlagsCase{0x4000, 1, 0, 0, 0, 1, 0, 0},
                                           CloseFlagsCase{0x8000, 1, 0, 0, 0, 0, 1, 0},
                                           CloseFlagsCase{0x1000, 1, 0, 0, 0, 0, 0, 1},
                                           CloseFlagsCase{0xFFFE, 2, 1, 1, 1, 1, 1, 1},
                                           CloseFlagsCase{0x07FC, 1, 0, 0, 0, 0, 0, 0}));

// Stubs before the archive. Each holds "**ACE**" at places where no valid
// header begins; the search must pass over them to the real header.
struct StubCase {
    const char* what;
    size_t stubSize;
    std::vector<size_t> falseSignatures; // offsets within the stub
    uint16_t falseSize;                  // the header size the false candidates claim
    uint16_t falseFlags;
};

class SearchStub : public OpenTest, public ::testing::WithParamInterface<StubCase> {};

TEST_P(SearchStub, FindsTheRealHeader) {
    const StubCase& c = GetParam();
    Archive archive = TwoFiles();
    archive.stub = RandomBytes(c.stubSize, 7);
    for (size_t at : c.falseSignatures) {
        std::copy(kSignature.begin(), kSignature.end(), archive.stub.begin() + static_cast<ptrdiff_t>(at));
        if (at >= 7) { // a prefix and type/flags that claim a header of falseSize bytes
            archive.stub[at - 5] = static_cast<uint8_t>(c.falseSize);
            archive.stub[at - 4] = static_cast<uint8_t>(c.falseSize >> 8);
            archive.stub[at - 3] = 0;
            archive.stub[at - 2] = static_cast<uint8_t>(c.falseFlags);
            archive.stub[at - 1] = static_cast<uint8_t>(c.falseFlags >> 8);
        }
    }
    const std::string path = WriteArchiveFile(dir, "sfx.exe", archive);
    const Listing listing = ListArchive(path, HeadBytes(path, c.stubSize + 64));
    EXPECT_EQ(1, listing.openResult);
    EXPECT_EQ(static_cast<int32_t>(c.falseSignatures.empty() || c.falseSignatures[0] < 7 ? c.stubSize
                                                                                          : c.falseSignatures[0] - 7),
              +listing.info.sfxOffset);
    EXPECT_EQ((std::vector<std::string>{"one.txt", "two.txt"}), ItemNames(listing));
    EXPECT_TRUE(host.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stubs, SearchStub,
    ::testing::Values(StubCase{"no stub", 0, {}, 0, 0}, StubCase{"small stub", 100, {}, 0, 0},
                      StubCase{"40 KiB stub", 40960, {}, 0, 0},
                      StubCase{"false signature in the same window", 300, {50}, 40, 0},
                      StubCase{"false header claiming 65535 bytes", 300, {50}, 65535, 0x0001},
                      StubCase{"false header claiming 0 bytes", 300, {100}, 0, 0},
                      StubCase{"false header with a huge skip count", 600, {20, 520}, 30, 0x0001},
                      StubCase{"false signature straddling two reads", 2000, {1020}, 100, 0},
                      StubCase{"false signatures at offsets 0 to 6", 64, {0, 3, 6}, 0, 0},
                      StubCase{"false header ending the window", 1024, {1017}, 200, 0}),
    [](const auto& test) {
        std::string name = test.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The search covers the first 131072 bytes: a signature ending at the last
// of them is found, one byte later it is not.
TEST_F(OpenTest, SearchLimit) {
    struct Case {
        size_t signatureAt;
        int32_t openResult;
    };
    for (const Case& c : {Case{131065, 1}, Case{131066, 0}}) {
        Archive archive = TwoFiles();
        archive.stub = RandomBytes(c.signatureAt - 7, 11);
        const std::string path = WriteArchiveFile(dir, "far.exe", archive);
        const Listing listing = ListArchive(path, HeadBytes(path, 140000));
        EXPECT_EQ(c.openResult, listing.openResult) << c.signatureAt;
        EXPECT_EQ(c.openResult ? 2u : 0u, listing.items.size());
    }
    EXPECT_TRUE(host.calls.empty() || host.Reports().empty());
}

TEST_F(OpenTest, OnlyAnArchiveHeader) {
    Archive archive;
    const std::string path = WriteArchiveFile(dir, "empty.ace", archive);
    ASSERT_EQ(1, OpenWithHead(path, HeadBytes(path)));
    ListItem item;
    ListItemDetails details;
    EXPECT_EQ(0, GetListItem(&item, &details));
    EXPECT_EQ(0, GetListItem(&item, &details));
    ArchiveInfo info;
    Close(&info);
    EXPECT_TRUE(host.Reports().empty());
}

// Without memory for the call state Open gives up quietly, and releases
// what it obtained (the sanitizer build sees a leak otherwise).
TEST_F(OpenTest, NoMemoryForTheCallState) {
    const std::string path = WriteArchiveFile(dir, "a.ace", TwoFiles());
    const Bytes head = HeadBytes(path);
    for (int64_t succeed : {0, 2, 4, 5}) {
        g_allocationFaults.succeedFirst = succeed;
        EXPECT_EQ(0, OpenWithHead(path, head)) << succeed;
        g_allocationFaults = AllocationFaults{};
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(2u, ListArchive(path).items.size());
}

#if !defined(_WIN32)
// A failed read is no damage: the search finds nothing and reports
// nothing; the listing ends with code 6, so that a device error does not
// pass for the end of the archive. The first entry is larger than the
// read-ahead, so that the header after it is read from the file.
TEST_F(OpenTest, ReadFailures) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("big", RandomBytes(kReadAheadSize, 1)));
    archive.entries.push_back(acewrite::StoredFile("two.txt", Bytes{'2', '2'}));
    const std::string path = WriteArchiveFile(dir, "a.ace", archive);
    const Bytes head = HeadBytes(path);
    g_readFaults.callsBeforeFailure = 0;
    EXPECT_EQ(0, OpenWithHead(path, head));
    g_readFaults = ReadFaults{};

    ASSERT_EQ(1, OpenWithHead(path, head));
    ListItem item;
    ListItemDetails details;
    EXPECT_EQ(1, GetListItem(&item, &details));
    g_readFaults.callsBeforeFailure = 0;
    EXPECT_EQ(0, GetListItem(&item, &details));
    g_readFaults = ReadFaults{};
    ArchiveInfo info;
    Close(&info);
    EXPECT_EQ(host.Reports(), (std::vector<int32_t>{ACE_READ_FAILED}));
}
#endif

// Open and Close repeated: every Open prepares and every Close releases the
// call state and the file, so nothing is left over for the next archive.
TEST_F(OpenTest, RepeatedListings) {
    const std::string a = WriteArchiveFile(dir, "a.ace", TwoFiles());
    Archive other;
    other.entries.push_back(acewrite::StoredFile("x", {}));
    const std::string b = WriteArchiveFile(dir, "b.ace", other);
    for (int round = 0; round < 50; ++round) {
        EXPECT_EQ(2u, ListArchive(a).items.size());
        EXPECT_EQ(1u, ListArchive(b).items.size());
    }
}

} // namespace
