// acehost --json in every command: one document of the documented schema,
// with the same counts, names, times and messages whatever the command,
// also when the archive cannot be opened.
#include <gtest/gtest.h>

#include "acehost_json.h"
#include "acehost_run.h"
#include "support/archive_files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using acewrite::Archive;
using acewrite::Bytes;

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each test gets its own fixture, and with it its own TempDir. As every run here goes through Run,
// every one is checked against the schema as well.
class HostJsonTest : public ::testing::Test {
protected:
    TempDir dir;

    // A wrong exit status is recorded but does not end the test. ASSERT could not be used here, as
    // it needs a function that returns void. The result is null when the output is no document, so
    // callers test is_object() before they index it.
    nlohmann::json Run(const std::vector<std::string>& args, int status) {
        HostRun run = RunHost(args, dir.Path().string());
        EXPECT_EQ(run.status, status) << Said(run);
        return HostJson(run);
    }
};

// The tests rely on this order: entry 0 is the directory, 1 a stored file whose name has an
// apostrophe and a percent sign, 2 a compressed file, 3 a file with an impossible time. That makes
// three files and one directory.
Archive Sample() {
    Archive archive;
    archive.header.commentText = "a comment";
    archive.entries.push_back(acewrite::Directory("docs"));
    archive.entries.push_back(acewrite::StoredFile("docs\\it's 100%.txt", Text("12345")));
    archive.entries.push_back(acewrite::CompressedFile("readme.txt", Text("read me, read me, read me\n")));
    auto invalid = acewrite::StoredFile("no-time.txt", Text("x"));
    invalid.fileTime = 0xFFFFFFFFu; // month 15, day 31, 31:63:62: no date
    archive.entries.push_back(invalid);
    return archive;
}

TEST_F(HostJsonTest, EveryCommandWritesTheSameSchemaAndCounts) {
    const std::string path = WriteArchiveFile(dir, "a.ace", Sample());
    nlohmann::json list = Run({"list", "--json", path}, 0);
    ASSERT_TRUE(list.is_object());
    // The lines below index entries 0 to 3, so a wrong count has to stop the test here.
    ASSERT_EQ(list["entries"].size(), 4u);
    const nlohmann::json& quoted = list["entries"][1];
    EXPECT_EQ(quoted["name"], "docs/it's 100%.txt") << "'/' between the parts in both builds";
    EXPECT_EQ(quoted["time"], "2020-06-15T12:30:00Z");
    EXPECT_EQ(quoted["size"], 5);
    EXPECT_EQ(quoted["attributeFlags"], "....A");
    EXPECT_EQ(quoted["crc32"], "cbf53a1c") << "the CRC-32 of \"12345\" as zip tools show it";
    EXPECT_EQ(quoted["method"], "stored");
    EXPECT_TRUE(quoted["dictionary"].is_null());
    EXPECT_EQ(list["entries"][2]["method"], "lz77");
    // 1 << 22 is 4194304. A stored entry has null in this place, which is why the schema table has
    // dictionary as an optional number.
    EXPECT_EQ(list["entries"][2]["dictionary"], 1 << 22);
    EXPECT_TRUE(list["entries"][0]["directory"].get<bool>());
    EXPECT_TRUE(list["entries"][3]["time"].is_null()) << "an invalid stored time is null in both builds";
    EXPECT_EQ(list["archive"]["comment"], "a comment");
    EXPECT_EQ(list["archive"]["commentCut"], false);
    EXPECT_EQ(list["archive"]["volumes"].size(), 1u);

    nlohmann::json test = Run({"test", "--json", path}, 0);
    nlohmann::json extract = Run({"extract", "--json", path, "-C", "out"}, 0);
    nlohmann::json comment = Run({"comment", "--json", path}, 0);
    // Pointers keep the documents from being copied into the list. The comment command is left
    // out, as only its archive comment is compared, further down.
    for (const nlohmann::json* doc : {&test, &extract}) {
        ASSERT_TRUE(doc->is_object());
        EXPECT_EQ((*doc)["totals"]["files"], list["totals"]["files"]) << (*doc)["command"];
        EXPECT_EQ((*doc)["totals"]["directories"], list["totals"]["directories"]) << (*doc)["command"];
        EXPECT_EQ((*doc)["totals"]["size"], list["totals"]["size"]) << (*doc)["command"];
        EXPECT_EQ((*doc)["archive"], list["archive"]) << (*doc)["command"];
    }
    // The loop only compares the commands with each other, so they could agree on a wrong count.
    // These two lines tie the counts to what Sample() put in.
    EXPECT_EQ(list["totals"]["files"], 3);
    EXPECT_EQ(list["totals"]["directories"], 1);
    ASSERT_TRUE(comment.is_object());
    EXPECT_EQ(comment["archive"]["comment"], "a comment");
}

TEST_F(HostJsonTest, FailuresAreInTheDocument) {
    Archive damaged;
    damaged.entries.push_back(acewrite::StoredFile("good.txt", Text("good")));
    damaged.entries.push_back(acewrite::StoredFile("bad.txt", Text("bad data")));
    // Replaces the checksum of bad.txt only, so its data no longer matches while the archive can
    // still be described and listed.
    damaged.entries.back().crc32 = 0x12345678;
    const std::string damagedPath = WriteArchiveFile(dir, "damaged.ace", damaged);
    const std::string missing = dir.File("missing.ace");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message; // in the first message's text
        bool archive;        // the archive's description is there
    };
    // A missing archive gives status 2 and a null archive member in all four commands. The damaged
    // one is still described, and a pattern without a match ends with 1, not 2.
    const Case cases[] = {
        {{"list", missing}, 2, "cannot open", false},
        {{"test", missing}, 2, "cannot open", false},
        {{"extract", missing, "-C", "never"}, 2, "cannot open", false},
        {{"comment", missing}, 2, "cannot open", false},
        {{"test", damagedPath}, 2, "CRC mismatch in bad.txt", true},
        {{"list", damagedPath, "nothing*"}, 1, "no entry matches", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Added last, so the option also has to be recognised after the archive, a pattern or the
        // value of -C.
        args.push_back("--json");
        nlohmann::json doc = Run(args, c.status);
        ASSERT_TRUE(doc.is_object());
        // The next line reads messages[0], so an empty array has to end the test here.
        ASSERT_FALSE(doc["messages"].empty()) << doc;
        EXPECT_NE(doc["messages"][0]["text"].get<std::string>().find(c.message), std::string::npos) << doc;
        EXPECT_EQ(doc["archive"].is_object(), c.archive) << doc;
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "never")) << "a missing archive makes no -C directory";
    nlohmann::json test = Run({"test", "--json", damagedPath}, 2);
    ASSERT_TRUE(test.is_object());
    // The damaged archive has two files, yet files is 1: an entry that fails is counted under
    // failed and not under files as well.
    EXPECT_EQ(test["totals"]["files"], 1);
    EXPECT_EQ(test["totals"]["failed"], 1);
    // A failed entry keeps its place in the list: bad.txt was added second, so it is at index 1.
    EXPECT_EQ(test["entries"][1]["status"], "failed");
    EXPECT_EQ(test["entries"][1]["problem"], "CRC mismatch in bad.txt: its data is damaged");
}

} // namespace
