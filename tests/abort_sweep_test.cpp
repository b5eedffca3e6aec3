// PollAbort answering non-zero at each of its calls in turn, during a small
// extraction of several entries (plain and solid; once, or from that call
// on): what the host sees afterwards and what is left on disk. A host that
// keeps asking to stop gets a call that ends, no further entry and only
// whole files; one that asks once gets every file whole or reported.
#include "extract_fixture.h"

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::Directory;
using acewrite::StoredFile;

struct SweepCase {
    const char* label;
    bool solid;
    bool testOnly;
};

class AbortSweep : public ExtractTest, public ::testing::WithParamInterface<SweepCase> {
protected:
    std::vector<acewrite::Entry> Entries() const {
        // Stored in three pieces, compressed in three, one piece each.
        return {StoredFile("stored", Text(5000, 1)), Directory("dir"), CompressedFile("dir\\packed", Text(5000, 2)),
                StoredFile("small", Text(100, 3)), CompressedFile("last", Text(1000, 4))};
    }
    void ClearOutput() {
        for (const fs::directory_entry& entry : fs::directory_iterator(out_)) fs::remove_all(entry.path());
    }
};

TEST_P(AbortSweep, EveryPoll) {
    const SweepCase& c = GetParam();
    const std::vector<acewrite::Entry> entries = Entries();
    const std::string archive = Write(c.solid ? Solid(entries) : Plain(entries));
    std::map<std::string, Bytes> data;
    for (const acewrite::Entry& entry : entries) data[entry.name] = entry.data;

    Extract(archive, true, c.testOnly);
    ASSERT_TRUE(host_.Reports().empty());
    // The polls after a header (the next call is SelectEntry) and those
    // inside an entry.
    std::vector<bool> afterHeader;
    for (size_t i = 0; i < host_.calls.size(); ++i)
        if (host_.calls[i].service == "PollAbort")
            afterHeader.push_back(i + 1 < host_.calls.size() && host_.calls[i + 1].service == "SelectEntry");
    const size_t polls = afterHeader.size();
    ASSERT_GT(polls, 15u);
    std::printf("%zu polls, each answered once and from there on\n", polls);

    for (bool sticky : {false, true}) {
        for (size_t at = 1; at <= polls; ++at) {
            SCOPED_TRACE(std::string(sticky ? "from" : "only at") + " poll " + std::to_string(at));
            ClearOutput();
            host_.Clear();
            size_t asked = 0;
            host_.pollAbort = [&] {
                ++asked;
                return int32_t{asked == at || (sticky && asked > at)};
            };
            Extract(archive, true, c.testOnly);

            // The entries begun before the stop; the last of them was under
            // way unless the stop came after a header.
            std::vector<std::string> begun;
            std::vector<std::string> reportedNames;
            bool afterStop = false;
            size_t seen = 0;
            for (const ServiceCall& call : host_.calls) {
                if (call.service == "PollAbort" && ++seen == at) afterStop = true;
                if (call.service == "BeginEntry" && !afterStop) begun.push_back(call.text);
                if (call.service == "ReportError") reportedNames.push_back(call.text);
                if (sticky && afterStop) {
                    EXPECT_NE(call.service, "SelectEntry");
                    EXPECT_NE(call.service, "BeginEntry");
                }
            }
            if (sticky) {
                EXPECT_TRUE(host_.Reports().empty());
            }
            if (c.testOnly) {
                EXPECT_TRUE(Output().empty());
                continue;
            }
            for (const std::string& name : Output()) {
                std::string stored = name;
                std::replace(stored.begin(), stored.end(), '/', '\\');
                if (fs::is_directory(out_ / name)) continue;
                if (std::find(reportedNames.begin(), reportedNames.end(), stored) == reportedNames.end()) {
                    EXPECT_TRUE(Contents(name) == data[stored])
                        << name << " kept unreported, " << Contents(name).size() << " bytes";
                }
            }
            if (!sticky) continue;
            // Still asked to stop: the file under way is gone, the earlier ones are whole.
            for (size_t i = 0; i < begun.size(); ++i) {
                std::string name = begun[i];
                std::replace(name.begin(), name.end(), '\\', '/');
                const bool underWay = i + 1 == begun.size() && !afterHeader[at - 1];
                EXPECT_EQ(Exists(name), !underWay) << name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, AbortSweep,
                         ::testing::Values(SweepCase{"Plain", false, false}, SweepCase{"Solid", true, false},
                                           SweepCase{"PlainTested", false, true}, SweepCase{"SolidTested", true, true}),
                         CaseLabel());

} // namespace
} // namespace extract_test
