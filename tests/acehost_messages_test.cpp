// What acehost says when something fails, and its exit status: each error
// once, naming the file and the system's reason, the same wording in every
// command, "Try 'acehost --help'" after usage errors only.
#include <gtest/gtest.h>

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

// The system's words, as each build gets them.
#if defined(_WIN32)
std::string SystemText(DWORD code) {
    char text[512];
    // FORMAT_MESSAGE_IGNORE_INSERTS is needed because system messages can hold placeholders such
    // as %1, for which no arguments are given. The loop below cuts the full stop and line break at
    // the end, so "Text.\r\n" becomes "Text". If the call fails, length is 0 and the result is
    // empty.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.')) --length;
    return std::string(text, length);
}
const std::string kMissing = SystemText(ERROR_FILE_NOT_FOUND);
const std::string kNotDirectory = SystemText(ERROR_DIRECTORY);
#else
// A plain pointer works here like the std::string of the Windows branch, as both are only appended
// to a std::string in the cases below.
const char* const kMissing = "No such file or directory";
const char* const kNotDirectory = "Not a directory";
#endif

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class HostMessages : public ::testing::Test {
protected:
    TempDir dir;
    // Gives only the path and creates nothing, so it also serves for files and directories that
    // must not exist.
    std::string Path(const std::string& name) const { return dir.File(name); }
};

TEST_F(HostMessages, EachFailureIsSaidOnceWithItsReason) {
    Archive archive;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) archive.entries.push_back(acewrite::StoredFile(name, Text(name)));
    const std::string path = WriteArchiveFile(dir, "a.ace", archive);
    WriteFile(dir, "empty.ace", {});
    WriteFile(dir, "file.txt", Text("a file"));
    fs::create_directories(Path("folder"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said; // on stderr, exactly once
        bool usage;       // followed by "Try 'acehost --help'"
    };
    // A vector and not an array, because the first twelve cases come from a loop: three bad
    // archives for each of four commands, with the same wording expected from each.
    std::vector<Case> cases;
    for (const char* command : {"list", "test", "extract", "comment"}) {
        cases.push_back({{command, Path("missing.ace")}, 2, "cannot open " + Shown(Path("missing.ace")) + ": " + kMissing, false});
        cases.push_back({{command, Path("folder")}, 2, Shown(Path("folder")) + " is a directory, not an ACE archive", false});
        cases.push_back({{command, Path("empty.ace")}, 2, Shown(Path("empty.ace")) + " is not an ACE archive (the file is empty)", false});
    }
    // file.txt exists but is a regular file, so using it as the output directory has to fail with
    // the system's own reason.
    cases.push_back({{"extract", path, "-C", Path("file.txt")}, 2,
                     "cannot use the directory " + Path("file.txt") + ": " + kNotDirectory, false});
    cases.push_back({{"list", path, "--plugin", Path("file.txt")}, 2, "cannot load the plug-in " + Path("file.txt"), false});
    cases.push_back({{"list"}, 2, "acehost: no archive given", true});
    cases.push_back({{"list", path, "-C", Path("out")}, 2, "acehost: -C has no effect with list", true});
    cases.push_back({{"cat", path, "--json"}, 2, "acehost: --json has no effect with cat", true});
    cases.push_back({{"x", path, "--stdout", "-y"}, 2, "have no effect with it", true});
    cases.push_back({{"x", path, "-y", "-k"}, 2, "--overwrite, -y and -k exclude each other", true});
    cases.push_back({{"frobnicate", path}, 2, "acehost: unknown command 'frobnicate'", true});
#if !defined(_WIN32)
    // Refused even to root.
    if (access("/sys/kernel", W_OK) != 0)
        cases.push_back({{"extract", path, "-C", "/sys/kernel"}, 2, "cannot create files in /sys/kernel: Permission denied", false});
#endif
    for (const Case& c : cases) {
        // The case with only "list" has no second argument, hence the check of the size before
        // args[1].
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        HostRun run = RunHost(c.args, dir.Path().string());
        EXPECT_EQ(run.status, c.status) << Said(run);
        EXPECT_EQ(Count(run.err, c.said), 1u) << c.said << "\n" << Said(run);
        // Checked in both directions: the hint has to be there after a usage error and has to be
        // absent after any other failure.
        EXPECT_EQ(run.err.find("Try 'acehost --help'") != std::string::npos, c.usage) << Said(run);
        // Counts messages by their prefix, so a second error with other words fails as well. The
        // hint does not count, as a space and not a colon follows acehost in it.
        EXPECT_EQ(Count(run.err, "acehost: "), 1u) << "one message\n" << Said(run);
    }
    // One of the cases above gave this path to list, which takes no -C.
    EXPECT_FALSE(fs::exists(Path("out"))) << "a refused -C makes no directory";
}

TEST_F(HostMessages, AMissingArchiveMakesNoOutputDirectory) {
    HostRun run = RunHost({"extract", Path("missing.ace"), "-C", Path("out")});
    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_FALSE(fs::exists(Path("out")));
}

#if defined(_WIN32)
// Names Windows reserves for devices, with or without an extension, are
// not made into directories; the entry is refused with that reason.
TEST_F(HostMessages, DeviceNamesAreRefused) {
    // The names vary in case and in having an extension, and in each the reserved part is the
    // directory, not the file.
    const char* const names[] = {"con\\a.txt", "NUL.txt\\b.txt", "com1\\c.txt", "Lpt9.log\\d.txt", "aux\\e.txt"};
    Archive archive;
    for (const char* name : names) archive.entries.push_back(acewrite::StoredFile(name, Text("x")));
    // Only com1 to com9 are reserved, so com10 is an ordinary name. This entry has to be extracted
    // although the others are refused and the run ends with status 2.
    archive.entries.push_back(acewrite::StoredFile("fine\\com10.txt", Text("fine")));
    const std::string path = WriteArchiveFile(dir, "d.ace", archive);
    HostRun run = RunHost({"extract", path, "-C", Path("out")});
    EXPECT_EQ(run.status, 2) << Said(run);
    for (const char* device : {"'con'", "'NUL.txt'", "'com1'", "'Lpt9.log'", "'aux'"})
        EXPECT_NE(run.err.find(std::string(device) + " is a name Windows reserves for a device"), std::string::npos)
            << device << "\n" << Said(run);
    EXPECT_TRUE(fs::exists(fs::path(Path("out")) / "fine" / "com10.txt")) << Said(run);
    // The same rule has to hold for the output directory itself, not only for names stored in the
    // archive.
    run = RunHost({"extract", path, "-C", Path("nul")});
    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_NE(run.err.find("'nul' is a name Windows reserves for a device"), std::string::npos) << Said(run);
}
#endif

} // namespace
