// acehost test and extract put each of the plug-in's reports on the entry
// it names, and show entries that were refused or failed before their data
// was read, in text and in --json.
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

// One expected entry, checked against both outputs: line is searched for in the text, while name,
// status and problem are compared with the JSON.
struct Row {
    std::string name; // stored (JSON) form; empty: a damaged header
    // Compared with the JSON status, and also decides the exit status the run must have: a single
    // row that is not "ok" turns 0 into 2.
    std::string status;
    std::string line;    // the text line's start, with the name as shown
    std::string problem; // part of the JSON problem, when not ok
};

struct Case {
    const char* what;
    Archive archive;
    std::vector<std::string> args; // after the command and the archive
    const char* command;
    std::vector<Row> rows; // in order
    std::vector<std::string> notSaid; // in the text output
};

// Both odd names stand between good ones, so ok3.txt shows that a refusal does not end the run.
// d\..\ok2.txt is expected to be refused although its ".." only leads back to the target directory
// itself.
Archive Hostile() {
    Archive archive;
    for (const char* name : {"ok.txt", "d\\..\\ok2.txt", "a:b", "ok3.txt"})
        archive.entries.push_back(acewrite::StoredFile(name, Text("fine")));
    return archive;
}

// The damaged header hides its own name, so the expected row has none and the report can only say
// which entry came before it: tree.
Archive DamagedAfterDirectory() {
    Archive archive;
    archive.entries.push_back(acewrite::Directory("tree"));
    archive.entries.push_back(acewrite::StoredFile("tree\\hidden.txt", Text("hidden")));
    // back() is the entry pushed last, so this must come before after.txt is added.
    archive.entries.back().overrides.damageCrc = true;
    archive.entries.push_back(acewrite::StoredFile("tree\\after.txt", Text("after")));
    return archive;
}

Archive EncryptedAfterGood() {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("good.txt", Text("good")));
    archive.entries.push_back(acewrite::StoredFile("secret.txt", Text("secret")));
    archive.entries.back().flags = acewrite::kFileEncrypted;
    return archive;
}

// With --flat the rows are named without docs, yet the CRC report still carries the stored name
// docs\bad.txt; the two must be matched all the same.
Archive BadAmongGood() {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("docs\\first.txt", Text("first")));
    archive.entries.push_back(acewrite::StoredFile("docs\\bad.txt", Text("bad data")));
    archive.entries.back().crc32 = 0x12345678;
    archive.entries.push_back(acewrite::StoredFile("docs\\last.txt", Text("last")));
    return archive;
}

// Runs each case twice with the same arguments, the second time with --json added, and holds both
// outputs to the same rows.
TEST(HostReports, EachReportIsShownOnTheEntryItNames) {
    const Case cases[] = {
        {"hostile names beside good ones",
         Hostile(),
         {},
         "extract",
         {{"ok.txt", "ok", "extracted ok.txt  (4 bytes)", ""},
          {"d\\..\\ok2.txt", "refused", "REFUSED   " + Shown("d\\..\\ok2.txt"), "outside the target directory"},
          {"a:b", "refused", "REFUSED   a:b", "outside the target directory"},
          {"ok3.txt", "ok", "extracted ok3.txt  (4 bytes)", ""}},
         {"FAILED"}},
        {"a damaged header after a directory",
         DamagedAfterDirectory(),
         {},
         "test",
         {{"tree", "ok", "tested    tree  (0 bytes)", ""},
          {"", "damaged", "DAMAGED   damaged archive: the block header after tree is damaged or cut short", "after tree"}},
         {"FAILED"}},
        {"an encrypted entry after a good one",
         EncryptedAfterGood(),
         {},
         "test",
         {{"good.txt", "ok", "tested    good.txt  (4 bytes)", ""},
          {"secret.txt", "failed", "FAILED    secret.txt  (secret.txt: the entry is encrypted", "encrypted"}},
         {"FAILED    good.txt"}},
        {"a CRC mismatch, extracted without directories",
         BadAmongGood(),
         {"--flat"},
         "extract",
         {{"first.txt", "ok", "extracted first.txt  (5 bytes)", ""},
          {"bad.txt", "failed", "FAILED    bad.txt  (8 bytes)", "CRC mismatch in " + Shown("docs\\bad.txt")},
          {"last.txt", "ok", "extracted last.txt  (4 bytes)", ""}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = WriteArchiveFile(dir, "a.ace", c.archive);
        std::vector<std::string> args{c.command, path};
        if (std::string(c.command) == "extract") args.insert(args.end(), {"-C", dir.File("out")});
        args.insert(args.end(), c.args.begin(), c.args.end());
        HostRun text = RunHost(args);
        // The first run may have extracted here; without this the second would meet existing
        // files.
        fs::remove_all(dir.File("out"));
        args.push_back("--json");
        HostRun json = RunHost(args);
        bool allOk = true;
        for (const Row& row : c.rows) allOk &= row.status == "ok";
        EXPECT_EQ(text.status, allOk ? 0 : 2) << Said(text);
        EXPECT_EQ(json.status, text.status) << Said(json);

        const nlohmann::json doc = HostJson(json);
        // Looking up a key below needs an object, so the test stops here otherwise.
        ASSERT_TRUE(doc.is_object());
        const nlohmann::json& entries = doc["entries"];
        // Both positions only move forward through the rows, which is what checks the order.
        size_t lineAt = 0, rowAt = 0;
        for (const Row& row : c.rows) {
            SCOPED_TRACE(row.line);
            size_t at = text.out.find(row.line, lineAt);
            EXPECT_NE(at, std::string::npos) << "in order\n" << text.out;
            // After a miss the position stays, so later rows are still looked for.
            if (at != std::string::npos) lineAt = at;
            // A damaged header has a null name in the JSON, not an empty string.
            const nlohmann::json name = row.name.empty() ? nlohmann::json(nullptr) : nlohmann::json(Slashed(row.name));
            while (rowAt < entries.size() && entries[rowAt]["name"] != name) ++rowAt;
            // Stops the test, since the next line would index past the end.
            ASSERT_LT(rowAt, entries.size()) << "in order\n" << json.out;
            const nlohmann::json& one = entries[rowAt];
            EXPECT_EQ(one["status"], row.status) << one;
            if (!row.problem.empty())
                EXPECT_NE(one["problem"].get<std::string>().find(row.problem), std::string::npos) << one;
            else EXPECT_TRUE(one["problem"].is_null()) << one;
        }
        // Searches the whole text output, so a report put on the wrong entry, such as "FAILED
        // good.txt", is caught wherever it stands.
        for (const std::string& wrong : c.notSaid) EXPECT_EQ(text.out.find(wrong), std::string::npos) << text.out;
    }
}

} // namespace
