// The walk over an archive's entries as the host sees it: the order of the
// service calls, the early stop after the last wanted plain name, test
// mode, output names, the abort poll at each of its points and the answers
// of ConfirmOutput.
#include "extract_fixture.h"

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::Directory;
using acewrite::StoredFile;

const std::string T = std::to_string(acewrite::kDefaultFileTime);

class ExtractWalk : public ExtractTest {};

// One entry of five bytes, stored and compressed: every service call in order.
TEST_F(ExtractWalk, OneFileInOrder) {
    for (uint8_t method : {0, 1}) {
        SCOPED_TRACE(method);
        host_.Clear();
        acewrite::Entry entry = StoredFile("a.txt", BytesOf("hello"));
        entry.method = method;
        Extract(Write(Plain({entry})));
        EXPECT_EQ(host_.Trace(), (std::vector<std::string>{
                                     "PollAbort 0",                // after the header
                                     "SelectEntry a.txt",          //
                                     "AnnounceOutput a.txt",       //
                                     "ConfirmOutput 5 " + T + " a.txt", //
                                     "BeginEntry 0 a.txt",         // only once the file exists
                                     "PollAbort 0",                // after the piece
                                     "ReportProgress 5 5",         //
                                     "PollAbort 0",                // before the CRC check
                                     "PollAbort 0",                // after the file is closed
                                 }));
        EXPECT_EQ(Contents("a.txt"), BytesOf("hello"));
    }
}

struct LimitCase {
    const char* label;
    std::vector<ListItem> items;
    std::vector<std::string> selected; // what the host selects
    bool wholeVolume;                  // the walk reaches the damaged header at the end
};

class ExtractLimit : public ExtractTest, public ::testing::WithParamInterface<LimitCase> {};

// Six entries, then a damaged header: a walk that reads it reports code 4.
TEST_P(ExtractLimit, StopsAfterTheLastWantedPlainName) {
    const LimitCase& c = GetParam();
    std::vector<acewrite::Entry> entries;
    for (int i = 1; i <= 6; ++i) entries.push_back(CompressedFile("e" + std::to_string(i), Text(3000, i)));
    acewrite::Entry damaged = StoredFile("damaged", BytesOf("x"));
    damaged.overrides.damageCrc = true;
    entries.push_back(damaged);
    SelectOnly(c.selected);
    host_.confirm = [](const std::string& name, uint32_t, uint32_t) { return name == "e4" ? 78 : 'Y'; };
    Extract(Write(Plain(entries)), true, false, c.items);

    std::vector<std::string> asked;
    for (const ServiceCall& call : host_.Calls("SelectEntry")) asked.push_back(call.text);
    if (c.wholeVolume) {
        EXPECT_EQ(asked, (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5", "e6"}));
        EXPECT_EQ(host_.Reports(), (std::vector<int32_t>{ACE_BAD_ARCHIVE}));
    } else {
        // Entries that are not selected cost only their header; the last
        // selected one ends the call, counted even though it got no output.
        EXPECT_EQ(asked, (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5"}));
        EXPECT_TRUE(host_.Reports().empty());
        EXPECT_EQ(host_.calls.back().service, "PollAbort"); // after e5's file was closed
    }
    for (const std::string& name : c.selected) {
        if (name == "e4") continue;
        EXPECT_EQ(Contents(name), Text(3000, name[1] - '0')) << name;
    }
    EXPECT_FALSE(Exists("e4"));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ExtractLimit,
    ::testing::Values(
        LimitCase{"ThreePlainNames", {Item("e2"), Item("e4"), Item("e5")},
                  {"e2", "e4", "e5"}, false},
        LimitCase{"Pattern", {Item("e2"), Item("e?"), Item("e5")},
                  {"e2", "e4", "e5"}, true},
        LimitCase{"Star", {Item("*")}, {"e2", "e4", "e5"}, true},
        LimitCase{"DirectoryItem", {Item("e2"), Item("d", ACE_ATTRIBUTE_DIRECTORY), Item("e5")},
                  {"e2", "e4", "e5"}, true},
        LimitCase{"NoItems", {}, {"e2", "e4", "e5"}, true},
        // Three wanted, two found: the limit is never reached.
        LimitCase{"FewerSelectedThanNamed",
                  {Item("e2"), Item("e5"), Item("zz")}, {"e2", "e5"}, true}),
    CaseLabel());

// Test mode: mode 1, nothing created, no output questions; a directory is
// tested like a file, its CRC compared with that of no data.
TEST_F(ExtractWalk, TestModeCreatesNothing) {
    acewrite::Entry goodDirectory = Directory("d");
    acewrite::Entry badDirectory = Directory("bad");
    badDirectory.crc32 = 0;
    acewrite::Entry damagedFile = CompressedFile("d\\f.txt", Text(5000));
    damagedFile.crc32 = 1;
    Extract(Write(Plain({goodDirectory, badDirectory, damagedFile, StoredFile("g.txt", Text(10))})), true, true);

    EXPECT_TRUE(Output().empty());
    EXPECT_TRUE(host_.Calls("AnnounceOutput").empty());
    EXPECT_TRUE(host_.Calls("ConfirmOutput").empty());
    EXPECT_EQ(Begins(), (std::vector<std::string>{"1 d", "1 bad", "1 d\\f.txt", "1 g.txt"}));
    EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 0 bad", "ReportError 0 d\\f.txt"}));
}

struct NameCase {
    const char* label;
    bool keepPaths;
    std::vector<std::string> stored;     // directories, then the file
    std::vector<std::string> announced;  // output names
    std::string onDisk;                  // the file, '/'-separated
};

class ExtractNames : public ExtractTest, public ::testing::WithParamInterface<NameCase> {};

// The host hears the stored name in SelectEntry and code 0, the output name
// everywhere else.
TEST_P(ExtractNames, OutputNameFollowsKeepPaths) {
    const NameCase& c = GetParam();
    std::vector<acewrite::Entry> entries;
    for (size_t i = 0; i + 1 < c.stored.size(); ++i) entries.push_back(Directory(c.stored[i]));
    acewrite::Entry file = StoredFile(c.stored.back(), BytesOf("data"));
    file.crc32 = 0; // makes the CRC report show which name it carries
    entries.push_back(file);
    Extract(Write(Plain(entries)), c.keepPaths);

    std::vector<std::string> selected;
    for (const ServiceCall& call : host_.Calls("SelectEntry")) selected.push_back(call.text);
    EXPECT_EQ(selected, c.stored);
    std::vector<std::string> announced;
    for (const ServiceCall& call : host_.Calls("AnnounceOutput")) announced.push_back(call.text);
    EXPECT_EQ(announced, c.announced);
    EXPECT_EQ(host_.Calls("BeginEntry").at(0).text, c.announced.back());
    EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 0 " + c.stored.back()}));
    EXPECT_EQ(Contents(c.onDisk), BytesOf("data")); // kept although its CRC differs
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExtractNames,
    ::testing::Values(NameCase{"Flat", false, {"a\\b\\c.txt"}, {"c.txt"}, "c.txt"},
                      NameCase{"Kept", true, {"a", "a\\b", "a\\b\\c.txt"}, {"a", "a\\b", "a\\b\\c.txt"}, "a/b/c.txt"},
                      // Only '\' is stripped; '/' names stay whole and still
                      // name directories on disk.
                      NameCase{"SlashesFlat", false, {"a", "a/b", "a/b/c.txt"}, {"a", "a/b", "a/b/c.txt"}, "a/b/c.txt"}),
    CaseLabel());

struct AbortCase {
    const char* label;
    int abortAt;                // the PollAbort call (1-based) that answers 1
    bool sticky;                // every later call answers 1 too
    bool badCrc;                // the entry's stored CRC is wrong
    std::vector<int32_t> reports;
    int64_t kept;               // bytes of the first file on disk, -1: none
    bool secondExtracted;
};

class ExtractAbort : public ExtractTest, public ::testing::WithParamInterface<AbortCase> {};

// A 5000-byte stored entry (pieces of 2048, 2048 and 904) is asked about at
// six points: 1 after its header, 2 to 4 after each piece, 5 before the CRC
// check, 6 after the file is closed. Each point acts on its own answer.
TEST_P(ExtractAbort, EachPointActsOnItsOwnAnswer) {
    const AbortCase& c = GetParam();
    acewrite::Entry first = StoredFile("first", Text(5000));
    if (c.badCrc) first.crc32 = 0;
    int polls = 0;
    host_.pollAbort = [&] {
        ++polls;
        return int32_t{polls == c.abortAt || (c.sticky && polls > c.abortAt)};
    };
    Extract(Write(Plain({first, StoredFile("second", BytesOf("2"))})));

    EXPECT_EQ(host_.Reports(), c.reports);
    if (c.kept < 0) {
        EXPECT_FALSE(Exists("first"));
    } else {
        Bytes expected = Text(5000);
        expected.resize(static_cast<size_t>(c.kept));
        EXPECT_EQ(Contents("first"), expected);
    }
    EXPECT_EQ(Exists("second"), c.secondExtracted);
    if (c.abortAt == 1) {
        EXPECT_TRUE(host_.Calls("SelectEntry").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, ExtractAbort,
    ::testing::Values(
        AbortCase{"AfterHeader", 1, false, false, {}, -1, false},
        // The dropped piece is neither counted nor written; the CRC then differs.
        AbortCase{"FirstPiece", 2, false, false, {ACE_CRC_MISMATCH}, 0, true},
        AbortCase{"SecondPiece", 3, false, false, {ACE_CRC_MISMATCH}, 2048, true},
        AbortCase{"BeforeCrcCheck", 5, false, true, {}, 5000, true},
        AbortCase{"AfterClose", 6, false, false, {}, -1, true},
        // Still asked to stop: no CRC check, the file goes, the call ends at the next header.
        AbortCase{"FirstPieceAndOn", 2, true, false, {}, -1, false},
        AbortCase{"AfterCloseAndOn", 6, true, false, {}, -1, false}),
    CaseLabel());

TEST_F(ExtractWalk, ProgressCountsOnlyDeliveredPieces) {
    int polls = 0;
    host_.pollAbort = [&] { return int32_t{++polls == 3}; };
    Extract(Write(Plain({StoredFile("f", Text(5000))})));
    EXPECT_EQ(TraceOf({"ReportProgress"}), (std::vector<std::string>{"ReportProgress 2048 5000"}));
}

struct ConfirmCase {
    int32_t answer;
    bool replaced;
    bool cancelNotice;
};

class ExtractConfirm : public ExtractTest, public ::testing::WithParamInterface<ConfirmCase> {};

// The whole 32-bit answer counts; an existing file is only replaced when
// the answer allows it.
TEST_P(ExtractConfirm, WholeAnswerDecides) {
    const ConfirmCase& c = GetParam();
    acewrite::WriteBytes((out_ / "f").string(), BytesOf("old"));
    host_.confirm = [&](const std::string&, uint32_t, uint32_t) { return c.answer; };
    Extract(Write(Plain({StoredFile("f", BytesOf("new")), StoredFile("g", BytesOf("g"))})));

    EXPECT_EQ(Contents("f"), BytesOf(c.replaced ? "new" : "old"));
    EXPECT_EQ(Exists("g"), c.replaced); // g gets the same answer
    std::vector<std::string> trace = host_.Trace();
    auto confirm = std::find(trace.begin(), trace.end(), "ConfirmOutput 3 " + T + " f");
    ASSERT_NE(confirm, trace.end());
    if (c.cancelNotice) {
        // CancelNotice right away, then the next header.
        EXPECT_EQ(*(confirm + 1), "CancelNotice");
        EXPECT_EQ(*(confirm + 2), "PollAbort 0");
        EXPECT_EQ(*(confirm + 3), "SelectEntry g");
    } else if (!c.replaced) {
        EXPECT_EQ(*(confirm + 1), "PollAbort 0");
        EXPECT_EQ(*(confirm + 2), "SelectEntry g");
    } else {
        EXPECT_EQ(*(confirm + 1), "BeginEntry 0 f");
    }
    EXPECT_TRUE(host_.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, ExtractConfirm,
                         ::testing::Values(ConfirmCase{67, false, true}, ConfirmCase{78, false, false},
                                           ConfirmCase{67 | 0x100, true, false},
                                           ConfirmCase{static_cast<int32_t>(0xFFFFFF43u), true, false},
                                           ConfirmCase{78 | 0x10000, true, false}, ConfirmCase{'Y', true, false},
                                           ConfirmCase{0, true, false}));

} // namespace
} // namespace extract_test
