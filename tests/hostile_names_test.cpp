// Hostile names beyond those of extract_hostile_test: names that differ
// only in their separator, parts made of dots and spaces (which Windows
// trims), parts longer than a file system takes, and the whole set once
// more through acehost, which makes parent directories for the plug-in.
// In both builds nothing may appear outside the target directory.
#include "extract_fixture.h"

#include "acehost_run.h"

namespace extract_test {
namespace {

using acewrite::Directory;
using acewrite::StoredFile;

// Everything below dir except what lies below dir/inside (relative, '/').
std::vector<std::string> TreeOutside(const fs::path& dir, const std::string& inside) {
    std::vector<std::string> names = Tree(dir);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return name.rfind(inside + "/", 0) == 0; }),
                names.end());
    return names;
}

class HostileNames : public ExtractTest {};

// Both spellings name the same file in the target: the later entry
// replaces the earlier one there, after the host was asked.
TEST_F(HostileNames, NamesDifferingOnlyInSeparator) {
    const std::string archive = Write(Plain({Directory("sep"), StoredFile("sep\\same", BytesOf("back")),
                                             StoredFile("sep/same", BytesOf("forward"))}));
    const std::vector<std::string> before = TreeOutside(root_.Path(), "out");
    Extract(archive);
    EXPECT_TRUE(host_.Reports().empty());
    EXPECT_EQ(Output(), (std::vector<std::string>{"sep", "sep/same"}));
    EXPECT_EQ(Contents("sep/same"), BytesOf("forward"));
    EXPECT_EQ(host_.Calls("ConfirmOutput").size(), 2u);
    EXPECT_EQ(TreeOutside(root_.Path(), "out"), before);
}

// Parts of dots and spaces other than ".." stay inside, whatever the file
// system makes of them; a part too long for it is reported.
TEST_F(HostileNames, DotsSpacesAndLongParts) {
    const std::string escaped = root_.Path().filename().string() + "-evil";
    const std::vector<std::string> names = {
        ".. \\" + escaped, "..\\ \\" + escaped, "...\\" + escaped, ". .\\" + escaped, "... ", ".. ", "..\t",
        "a\\.. \\.. \\" + escaped, "a/.../" + escaped, std::string(300, 'L'), "d\\" + std::string(300, 'M') + "\\x",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        host_.Clear();
        for (const fs::directory_entry& entry : fs::directory_iterator(out_)) fs::remove_all(entry.path());
        const std::string archive = Write(Plain({StoredFile(name, BytesOf("evil")), StoredFile("ok", BytesOf("ok"))}));
        const std::vector<std::string> before = TreeOutside(root_.Path(), "out");
        Extract(archive);
        EXPECT_EQ(TreeOutside(root_.Path(), "out"), before);
        EXPECT_FALSE(fs::exists(root_.Path().parent_path() / escaped));
        EXPECT_EQ(Contents("ok"), BytesOf("ok"));
        // Made inside, or reported.
        std::vector<std::string> made = Output();
        made.erase(std::remove(made.begin(), made.end(), "ok"), made.end());
        const std::vector<int32_t> reports = host_.Reports();
        EXPECT_TRUE(!made.empty() || (reports.size() == 1 && reports[0] == ACE_CREATE_FAILED));
    }
}

// acehost extract into work/out: every hostile name is refused or lands
// inside, nothing appears elsewhere below the test's directory, and the
// harmless entries are extracted.
TEST(HostileNamesThroughHost, NothingOutsideTheTarget) {
    TempDir dir;
    const fs::path work = dir.Path() / "work";
    fs::create_directories(work / "out");
    const std::string root = dir.Path().generic_string();
    const std::string rootNoDrive = root.size() > 1 && root[1] == ':' ? root.substr(2) : root;
    std::string backslashed = rootNoDrive;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');

    std::vector<acewrite::Entry> entries;
    for (const std::string& name :
         {rootNoDrive + "/abs-slash", backslashed + "\\abs-backslash", std::string("c:drive-relative"),
          std::string("C:\\drive-absolute"), std::string("\\\\server\\share\\unc"), std::string("..\\up-back"),
          std::string("../up-slash"), std::string("a\\..\\..\\up-middle"), std::string("a/b/../../../up-slashes"),
          std::string(".. \\up-space"), std::string("...\\up-dots"), std::string(600, 'n'),
          std::string(300, 'p')})
        entries.push_back(StoredFile(name, BytesOf("evil")));
    entries.push_back(Directory("sep"));
    entries.push_back(StoredFile("sep\\same", BytesOf("back")));
    entries.push_back(StoredFile("sep/same", BytesOf("forward")));
    entries.push_back(StoredFile("high\x80\x9f\xa0\xe1\xff", BytesOf("high")));
    entries.push_back(StoredFile("ok", BytesOf("ok")));
    acewrite::Archive archive;
    archive.entries = entries;
    const std::string path = WriteArchiveFile(dir, "hostile.ace", archive);

    const std::vector<std::string> before = TreeOutside(dir.Path(), "work/out");
    HostRun run = RunHost({"extract", BuiltFile(path), "-C", BuiltFile((work / "out").string()), "--overwrite=all"});
    EXPECT_EQ(run.status, 2) << Said(run); // the refused names are errors
    EXPECT_EQ(TreeOutside(dir.Path(), "work/out"), before) << Said(run);
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "up-back"));
    EXPECT_EQ(ReadFileBytes((work / "out" / "ok").string()), BytesOf("ok")) << Said(run);
    EXPECT_EQ(ReadFileBytes((work / "out" / "sep" / "same").string()), BytesOf("forward")) << Said(run);
    size_t high = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(work / "out"))
        if (entry.path().filename().generic_string().rfind("high", 0) == 0) ++high;
    EXPECT_EQ(high, 1u) << Said(run);
}

} // namespace
} // namespace extract_test
