// Device faults at every point of a small extraction of two volumes (plain
// and solid): the file system full after each number of bytes, and each
// single read of the archive failing in turn. What is promised, checked on
// disk: the entry under way is reported (7 or 6) and deleted, no entry
// after it is created, and every file before it is whole.
#include "extract_fixture.h"

// The fault seams exist in the POSIX platform layer only.
#if !defined(_WIN32)

#include "platform/test_seams.h"
#include "support/listing.h"

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::Directory;
using acewrite::StoredFile;

struct SweepCase {
    const char* label;
    bool solid;
};

class FaultSweep : public ExtractTest, public ::testing::WithParamInterface<SweepCase> {
protected:
    FaultSweep() {
        acewrite::Entry split = CompressedFile("dir\\split", Text(9000, 2));
        split.splits = {acewrite::PackEntry(split, {}).size() / 2};
        entries_ = {StoredFile("first", Text(5000, 1)), Directory("dir"), split, StoredFile("empty", {}),
                    StoredFile("third", Text(3000, 3)), CompressedFile("last", Text(2500, 4))};
        archive_ = Write(GetParam().solid ? Solid(entries_) : Plain(entries_));
    }
    ~FaultSweep() override {
        g_writeFaults = WriteFaults{};
        g_readFaults = ReadFaults{};
    }

    void ClearOutput() {
        for (const fs::directory_entry& entry : fs::directory_iterator(out_)) fs::remove_all(entry.path());
    }

    // Every file on disk is whole; none was begun after the first report.
    void ExpectOnlyWholeFiles() {
        for (const acewrite::Entry& entry : entries_) {
            std::string name = entry.name;
            std::replace(name.begin(), name.end(), '\\', '/');
            if (Exists(name) && !fs::is_directory(out_ / name)) {
                EXPECT_TRUE(Contents(name) == entry.data) << name << ": " << Contents(name).size() << " bytes";
            }
        }
        bool reported = false;
        for (const ServiceCall& call : host_.calls) {
            if (call.service == "ReportError") reported = true;
            if (reported) {
                EXPECT_NE(call.service, "AnnounceOutput") << call.text;
            }
        }
    }

    std::vector<acewrite::Entry> entries_;
    std::string archive_;
};

// The file system fills after every number of bytes up to the whole: the
// files that fitted are whole, the one that did not is gone.
TEST_P(FaultSweep, FileSystemFull) {
    uint64_t total = 0;
    for (const acewrite::Entry& entry : entries_) total += entry.data.size();
    int tried = 0;
    for (uint64_t room = 0; room <= total; room += (room % 2048 < 2 || room % 2048 > 2045) ? 1 : 97) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        ++tried;
        ClearOutput();
        host_.Clear();
        g_writeFaults.bytesBeforeFull = static_cast<int64_t>(room);
        Extract(archive_);
        g_writeFaults = WriteFaults{};

        // The entry that did not fit, if any: everything before it is there.
        uint64_t used = 0;
        size_t full = entries_.size();
        for (size_t i = 0; i < entries_.size() && full == entries_.size(); ++i) {
            used += entries_[i].data.size();
            if (used > room) full = i;
        }
        for (size_t i = 0; i < entries_.size(); ++i) {
            std::string name = entries_[i].name;
            std::replace(name.begin(), name.end(), '\\', '/');
            EXPECT_EQ(Exists(name), i < full) << name;
        }
        std::vector<int32_t> reports = host_.Reports();
        if (full == entries_.size()) {
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports, std::vector<int32_t>(reports.size(), ACE_WRITE_FAILED));
        }
        ExpectOnlyWholeFiles();
    }
    std::printf("%d fill points\n", tried);
}

// Each read of the archive fails in turn, once: listing and extraction
// end with a report, and what is left on disk is whole.
TEST_P(FaultSweep, EveryReadFails) {
    int tried = 0;
    for (int64_t call = 0;; ++call) {
        SCOPED_TRACE("read " + std::to_string(call) + " fails");
        ASSERT_LT(call, 1000);
        ++tried;
        g_readFaults.callsBeforeFailure = call;
        const Listing listing = ListArchive(archive_);
        g_readFaults = ReadFaults{};
        EXPECT_LE(listing.items.size(), 5u);

        ClearOutput();
        host_.Clear();
        g_readFaults.callsBeforeFailure = call;
        Extract(archive_);
        const bool fired = g_readFaults.callsBeforeFailure < 0;
        g_readFaults = ReadFaults{};
        if (!fired) {
            EXPECT_TRUE(host_.Reports().empty());
            EXPECT_EQ(Contents("last"), entries_.back().data);
            break;
        }
        EXPECT_FALSE(host_.Reports().empty());
        ExpectOnlyWholeFiles();
    }
    std::printf("%d failing reads\n", tried);
}

INSTANTIATE_TEST_SUITE_P(Archives, FaultSweep,
                         ::testing::Values(SweepCase{"Plain", false}, SweepCase{"Solid", true}), CaseLabel());

} // namespace
} // namespace extract_test

#endif
