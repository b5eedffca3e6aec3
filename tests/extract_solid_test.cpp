// Solid archives: every entry decodes on top of the ones before it, so the
// driver decodes the entries it does not write (mode 2), and an error ends
// all decoding.
#include "extract_fixture.h"

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::StoredFile;

// Four compressed entries that share most of their text, so each one's
// matches reach back into the entries before it.
std::vector<acewrite::Entry> SharedText() {
    Bytes common = Text(20000, 7);
    std::vector<acewrite::Entry> entries;
    for (int i = 1; i <= 4; ++i) {
        Bytes data = common;
        Bytes own = Text(1000, i);
        data.insert(data.begin() + 5000 * i % 20000, own.begin(), own.end());
        entries.push_back(CompressedFile("e" + std::to_string(i), data));
    }
    return entries;
}

class ExtractSolid : public ExtractTest {};

// Only the last entry selected: the others are decoded in order with mode 2
// (a damaged one reported), none is written, and the last one comes out right.
TEST_F(ExtractSolid, OnlyTheLastSelected) {
    for (bool testOnly : {true, false}) {
        SCOPED_TRACE(testOnly);
        host_.Clear();
        std::vector<acewrite::Entry> entries = SharedText();
        entries[1].crc32 = 0;
        SelectOnly({"e4"});
        Extract(Write(Solid(entries)), true, testOnly);

        EXPECT_EQ(Begins(), (std::vector<std::string>{"2 e1", "2 e2", "2 e3", testOnly ? "1 e4" : "0 e4"}));
        EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 0 e2"}));
        if (testOnly) {
            EXPECT_TRUE(Output().empty());
        } else {
            EXPECT_EQ(Output(), (std::vector<std::string>{"e4"}));
            EXPECT_EQ(Contents("e4"), entries[3].data);
        }
    }
}

struct NoOutputCase {
    const char* label;
    std::string name;                 // stored name of the second entry
    int32_t answer;                   // ConfirmOutput's answer for it
    std::vector<int32_t> reports;
};

class ExtractSolidNoOutput : public ExtractTest, public ::testing::WithParamInterface<NoOutputCase> {};

// A selected entry that gets no output file is still decoded (mode 2), so
// the entries after it, which copy from its bytes, come out right.
TEST_P(ExtractSolidNoOutput, IsDecodedForTheEntriesAfterIt) {
    const NoOutputCase& c = GetParam();
    std::vector<acewrite::Entry> entries = SharedText();
    entries[1].name = c.name;
    host_.confirm = [&](const std::string& name, uint32_t, uint32_t) { return name == c.name ? c.answer : 'Y'; };
    Extract(Write(Solid(entries)));

    EXPECT_EQ(Begins(), (std::vector<std::string>{"0 e1", "2 " + c.name, "0 e3", "0 e4"}));
    EXPECT_EQ(host_.Reports(), c.reports);
    EXPECT_EQ(Output(), (std::vector<std::string>{"e1", "e3", "e4"}));
    for (int i : {0, 2, 3}) EXPECT_EQ(Contents(entries[i].name), entries[i].data) << i;
}

INSTANTIATE_TEST_SUITE_P(Reasons, ExtractSolidNoOutput,
                         ::testing::Values(NoOutputCase{"Cancel", "e2", 67, {}}, NoOutputCase{"No", "e2", 78, {}},
                                           NoOutputCase{"Climbs", "..\\e2", 'Y', {ACE_CREATE_FAILED}},
                                           NoOutputCase{"NoParent", "missing\\e2", 'Y', {ACE_CREATE_FAILED}}),
                         CaseLabel());

// An encrypted entry that is not selected still has to be decoded in a
// solid archive; it is refused, and nothing after it is decoded or written.
TEST_F(ExtractSolid, EncryptedEntryNotSelectedEndsDecoding) {
    acewrite::Entry secret = StoredFile("secret", BytesOf("x"));
    secret.flags |= acewrite::kFileEncrypted;
    SelectOnly({"first", "last"});
    Extract(Write(Solid({StoredFile("first", BytesOf("1")), secret, StoredFile("last", BytesOf("3"))})));

    EXPECT_EQ(TraceOf({"SelectEntry", "BeginEntry", "ReportError", "AnnounceOutput"}),
              (std::vector<std::string>{"SelectEntry first", "AnnounceOutput first", "BeginEntry 0 first",
                                        "SelectEntry secret",
                                        "ReportError 9 secret", "SelectEntry last"}));
    EXPECT_EQ(Output(), (std::vector<std::string>{"first"}));
}

// A directory has no data: made, it is not decoded; not selected, it goes
// through the stream like every other entry of a solid archive.
TEST_F(ExtractSolid, DirectoriesAreDecodedOnlyWhenNotSelected) {
    const acewrite::Archive archive = Solid({acewrite::Directory("d"), StoredFile("d\\f", BytesOf("f"))});
    Extract(Write(archive));
    EXPECT_EQ(Begins(), (std::vector<std::string>{"0 d\\f"}));
    host_.Clear();
    SelectOnly({"d\\f"});
    Extract(Write(archive));
    EXPECT_EQ(Begins(), (std::vector<std::string>{"2 d", "0 d\\f"}));
    EXPECT_TRUE(host_.Reports().empty());
}

// Outside a solid archive an entry that is not selected is not decoded at all.
TEST_F(ExtractSolid, PlainArchiveSkipsUnselectedEntries) {
    SelectOnly({"e4"});
    Extract(Write(Plain(SharedText())));
    EXPECT_EQ(Begins(), (std::vector<std::string>{"0 e4"}));
    EXPECT_EQ(Contents("e4"), SharedText()[3].data);
}

} // namespace
} // namespace extract_test
