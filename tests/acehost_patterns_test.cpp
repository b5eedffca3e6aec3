// Command-line patterns through acehost: which entries list, test and
// extract select, in text and in --json.
#include <gtest/gtest.h>

#include "acehost_json.h"
#include "acehost_run.h"
#include "support/archive_files.h"

#include <algorithm>
#include <string>
#include <vector>

using acewrite::Archive;
using acewrite::Bytes;

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// tree\docs holds two files and a directory with one more; tree\top.txt and
// a directory elsewhere named like one of the files stay outside it.
Archive Tree() {
    Archive archive;
    archive.entries.push_back(acewrite::Directory("tree"));
    archive.entries.push_back(acewrite::Directory("tree\\docs"));
    archive.entries.push_back(acewrite::StoredFile("tree\\docs\\a.txt", Text("a")));
    archive.entries.push_back(acewrite::StoredFile("tree\\docs\\b.txt", Text("b")));
    archive.entries.push_back(acewrite::Directory("tree\\docs\\deep"));
    archive.entries.push_back(acewrite::StoredFile("tree\\docs\\deep\\c.txt", Text("c")));
    archive.entries.push_back(acewrite::StoredFile("tree\\top.txt", Text("top")));
    archive.entries.push_back(acewrite::StoredFile("other\\a.txt\\inside.bin", Text("x")));
    return archive;
}

const char* const kNames[] = {"tree",  "tree\\docs", "tree\\docs\\a.txt", "tree\\docs\\b.txt", "tree\\docs\\deep",
                              "tree\\docs\\deep\\c.txt", "tree\\top.txt", "other\\a.txt\\inside.bin"};


// A directory named by a pattern selects everything below it, whether the
// pattern matched its whole name, a leading part, or one part of it alone.
TEST(HostPatterns, ADirectorySelectsWhatIsBelowItHoweverItMatched) {
    TempDir dir;
    const std::string path = WriteArchiveFile(dir, "tree.ace", Tree());
    struct Case {
        std::string pattern;
        std::vector<int> selected; // indexes into kNames
    };
    const Case cases[] = {
        {"tree/docs", {1, 2, 3, 4, 5}},
        {"docs", {1, 2, 3, 4, 5}},
        {"DOCS", {1, 2, 3, 4, 5}},
        {"do?s", {1, 2, 3, 4, 5}},
        {"deep", {4, 5}},
        {"a.txt", {2, 7}}, // a file, and a directory of that name elsewhere with what is in it
        {"top.txt", {6}},
        {"tree\\docs\\deep\\c.txt", {5}},
        {"docs/a.txt", {}}, // with a separator a pattern is matched from the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        for (const char* command : {"test", "list"}) {
            SCOPED_TRACE(command);
            HostRun text = RunHost({command, path, c.pattern});
            HostRun json = RunHost({command, path, c.pattern, "--json"});
            const std::set<std::string> listed = JsonEntryNames(json);
            EXPECT_EQ(text.status, c.selected.empty() ? 1 : 0) << Said(text);
            EXPECT_EQ(json.status, text.status) << Said(json);
            for (int i = 0; i < 8; ++i) {
                bool wanted = std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end();
                std::string shown = Shown(kNames[i]);
                std::string line = std::string(command) == "test" ? "tested    " + shown + "  (" : "  " + shown + "\n";
                EXPECT_EQ(text.out.find(line) != std::string::npos, wanted) << kNames[i] << "\n" << text.out;
                EXPECT_EQ(listed.count(Slashed(kNames[i])), wanted ? 1u : 0u) << kNames[i] << "\n" << json.out;
            }
        }
    }
}

} // namespace
