// What goes wrong during extraction, row by row: what is reported, what
// becomes of the entry's output, and whether the entries after it are
// still extracted.
#include "extract_fixture.h"

#include <functional>

#include "core/call_state.h"
#include "platform/test_seams.h"

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::Directory;
using acewrite::StoredFile;

struct FailureCase {
    const char* label;
    std::function<acewrite::Entry()> entry;   // the entry between "first" and "last"
    std::function<void(const fs::path& out)> prepare; // the target directory before the call
    std::vector<std::string> reports;         // ReportError calls, "code text"
    std::vector<std::string> output;          // the target directory afterwards
    bool lastAsked;                           // "last" reaches SelectEntry
    std::function<void(const fs::path& out)> check = nullptr;
};

class ExtractFailures : public ExtractTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    ~ExtractFailures() override {
#if !defined(_WIN32)
        g_writeFaults = WriteFaults{};
        g_readFaults = ReadFaults{};
#endif
    }
};

TEST_P(ExtractFailures, ReportsAndOutput) {
    const FailureCase& c = GetParam();
    if (c.prepare) c.prepare(out_);
    Extract(Write(Plain({StoredFile("first", BytesOf("1")), c.entry(), StoredFile("last", BytesOf("3"))})));

    EXPECT_EQ(TraceOf({"ReportError"}), [&] {
        std::vector<std::string> expected;
        for (const std::string& report : c.reports) expected.push_back("ReportError " + report);
        return expected;
    }());
    EXPECT_EQ(Output(), c.output);
    std::vector<ServiceCall> asked = host_.Calls("SelectEntry");
    EXPECT_EQ(!asked.empty() && asked.back().text == "last", c.lastAsked);
    if (c.check) c.check(out_);
}

acewrite::Entry WithFlags(acewrite::Entry entry, uint16_t flags) {
    entry.flags |= flags;
    return entry;
}

const std::vector<FailureCase> kCases = {
    {"DamagedHeader",
     [] {
         acewrite::Entry entry = StoredFile("bad", BytesOf("2"));
         entry.overrides.damageCrc = true;
         return entry;
     },
     nullptr, {"4"}, {"first"}, false},
    // After an error nothing more is created; later headers still reach SelectEntry.
    {"Encrypted", [] { return WithFlags(StoredFile("secret", BytesOf("2")), acewrite::kFileEncrypted); }, nullptr,
     {"9 secret"}, {"first"}, true},
    {"DictionaryTooLarge",
     [] {
         acewrite::Entry entry = CompressedFile("big", Text(100));
         entry.parameters = 13;
         return entry;
     },
     nullptr, {"5"}, {"first"}, true},
    // Refused at the first read, after the file was made: it is deleted.
    {"UnsupportedMethod",
     [] {
         acewrite::Entry entry = StoredFile("m2", BytesOf("2"));
         entry.method = 2;
         entry.packed = BytesOf("2");
         return entry;
     },
     nullptr, {"8 m2"}, {"first"}, true},
    {"DirectoryWithoutParent", [] { return Directory("missing\\d"); }, nullptr, {"10 missing\\d"},
     {"first", "last"}, true},
    // A file stands where the directory should be: no directory exists, and
    // the file keeps its attributes.
    {"DirectoryNameTaken",
     [] {
         acewrite::Entry entry = Directory("taken");
         entry.attributes |= ACE_ATTRIBUTE_READONLY;
         return entry;
     },
     [](const fs::path& out) { acewrite::WriteBytes((out / "taken").string(), BytesOf("mine")); }, {"10 taken"},
     {"first", "last", "taken"}, true,
     [](const fs::path& out) {
         EXPECT_EQ(ReadFileBytes((out / "taken").string()), BytesOf("mine"));
         EXPECT_NE(fs::status(out / "taken").permissions() & fs::perms::owner_write, fs::perms::none);
     }},
    {"FileWithoutParent", [] { return StoredFile("missing\\f", BytesOf("2")); }, nullptr, {"10 missing\\f"},
     {"first", "last"}, true},
    {"CrcDiffers",
     [] {
         acewrite::Entry entry = CompressedFile("crc", Text(5000));
         entry.crc32 = 1;
         return entry;
     },
     nullptr, {"0 crc"}, {"crc", "first", "last"}, true},
#if defined(_WIN32)
    {"CharacterDevice", [] { return StoredFile("NUL", BytesOf("2")); }, nullptr, {"10 NUL"}, {"first", "last"}, true},
#else
    // A device is reached by no name below the target but through a link,
    // and a linked directory on the way is refused.
    {"CharacterDevice", [] { return StoredFile("devices\\null", BytesOf("2")); },
     [](const fs::path& out) { fs::create_directory_symlink("/dev", out / "devices"); }, {"10 devices\\null"},
     {"devices", "first", "last"}, true},
    // A full file system: the first piece fits, the second only in part.
    // The stream then stops (errorFlag), the file goes, read-only or not.
    {"WriteFails",
     [] {
         acewrite::Entry entry = StoredFile("full", Text(10000));
         entry.attributes = 0x21;
         return entry;
     },
     [](const fs::path&) { g_writeFaults.bytesBeforeFull = 3000; }, {"7"}, {"first"}, true},
    // The device stays broken, so the next header cannot be read either.
    {"ReadFails", [] { return StoredFile("unreadable", Text(200000)); },
     [](const fs::path&) { g_readFaults.bytesBeforeFailure = 100000; }, {"6"}, {"first"}, false},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, ExtractFailures, ::testing::ValuesIn(kCases), CaseLabel());

#if !defined(_WIN32)
// A compressed entry goes on decoding from what its bit buffer holds after
// the error, and every write that the full file system refuses is
// reported: the pieces go to the file a full output buffer at a time (the
// rest at the end), and only the first buffer fits.
TEST_F(ExtractTest, EveryRefusedWriteIsReported) {
    g_writeFaults.bytesBeforeFull = kOutputBufferSize + 3000;
    Extract(Write(Plain({CompressedFile("full", Text(6 * kOutputBufferSize))})));
    g_writeFaults = WriteFaults{};
    std::vector<ServiceCall> progress = host_.Calls("ReportProgress");
    ASSERT_FALSE(progress.empty());
    const int64_t decoded = progress.back().numbers[0];
    ASSERT_GT(decoded, 2 * int64_t{kOutputBufferSize});
    const int64_t writes = (decoded + kOutputBufferSize - 1) / kOutputBufferSize;
    EXPECT_EQ(host_.Reports(), std::vector<int32_t>(static_cast<size_t>(writes - 1), ACE_WRITE_FAILED));
    EXPECT_TRUE(Output().empty());
}
#endif

} // namespace
} // namespace extract_test
