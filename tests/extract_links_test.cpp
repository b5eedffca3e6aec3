// Links below the extraction directory: a link where a file goes is
// replaced by the file once the host allowed it, never followed; a linked
// directory on the way, or in a directory entry's place, refuses the entry;
// the extraction directory itself may be a link. Whatever a link leads to
// stays as it was.
#include "extract_fixture.h"

#include <fstream>

#include "support/symlinks.h"

namespace extract_test {
namespace {

using acewrite::Directory;
using acewrite::StoredFile;

constexpr const char* kNoLinks = "no symbolic links on this system";
// wine reports a link to a file as the file itself (only links to
// directories as reparse points), so the plug-in cannot tell it there.
constexpr const char* kFileLinksUnseen = "the platform does not tell a link to a file from the file";

class ExtractLinks : public ExtractTest {
protected:
    ExtractLinks() : elsewhere_(root_.Path() / "elsewhere"), victim_(root_.Path() / "victim.txt") {
        fs::create_directory(elsewhere_);
        std::ofstream(victim_.string()) << "victim";
    }

    // The links go before the directories are removed (under wine a removal
    // would follow them).
    ~ExtractLinks() override {
        for (const fs::path& link : links_) RemoveSymlink(link);
    }

    bool MakeLink(const fs::path& target, const fs::path& link) {
        links_.push_back(link);
        return MakeSymlink(target, link);
    }
    bool Link(const fs::path& target, const std::string& name) { return MakeLink(target, out_ / name); }

    bool IsLinkOnDisk(const std::string& name) const { return IsSymlink(out_ / name); }

    std::vector<fs::path> links_;
    fs::path elsewhere_;
    fs::path victim_;
};

// With overwriting allowed, a link to a file or to nothing gives way to the
// new file; its target is neither written nor made.
TEST_F(ExtractLinks, LinkInAFilesPlaceIsReplaced) {
    if (!FileLinksAreSeen()) GTEST_SKIP() << kFileLinksUnseen;
    if (!Link(victim_, "file.txt") || !Link(root_.Path() / "absent.txt", "dangling.txt")) GTEST_SKIP() << kNoLinks;
    Extract(Write(Plain({StoredFile("file.txt", BytesOf("new")), StoredFile("dangling.txt", BytesOf("also new"))})));

    EXPECT_TRUE(host_.Reports().empty());
    EXPECT_FALSE(IsLinkOnDisk("file.txt"));
    EXPECT_EQ(Contents("file.txt"), BytesOf("new"));
    EXPECT_FALSE(IsLinkOnDisk("dangling.txt"));
    EXPECT_EQ(Contents("dangling.txt"), BytesOf("also new"));
    EXPECT_FALSE(fs::exists(root_.Path() / "absent.txt"));
    EXPECT_EQ(ReadFileBytes(victim_.string()), BytesOf("victim"));
}

// The host declines: the link stays, and so does what it leads to.
TEST_F(ExtractLinks, DeclinedLinkStays) {
    if (!FileLinksAreSeen()) GTEST_SKIP() << kFileLinksUnseen;
    if (!Link(victim_, "file.txt")) GTEST_SKIP() << kNoLinks;
    host_.confirm = [](const std::string&, uint32_t, uint32_t) { return int32_t{'N'}; };
    Extract(Write(Plain({StoredFile("file.txt", BytesOf("new"))})));

    EXPECT_TRUE(host_.Reports().empty());
    EXPECT_TRUE(IsLinkOnDisk("file.txt"));
    EXPECT_EQ(ReadFileBytes(victim_.string()), BytesOf("victim"));
}

// docs -> elsewhere: nothing is made or written through it, the entries
// below it are refused (after the host heard of them, since a host makes
// the directories then), and the entries after them are extracted.
TEST_F(ExtractLinks, LinkedDirectoryOnTheWayRefusesTheEntry) {
    if (!Link(elsewhere_, "docs")) GTEST_SKIP() << kNoLinks;
    Extract(Write(Plain({StoredFile("docs\\file", BytesOf("through")), Directory("docs\\sub"),
                         StoredFile("docs\\sub\\deep", BytesOf("deeper")), StoredFile(".\\docs\\dotted", BytesOf("x")),
                         StoredFile("after", BytesOf("after"))})));

    EXPECT_EQ(TraceOf({"AnnounceOutput", "ReportError"}),
              (std::vector<std::string>{"AnnounceOutput docs\\file", "ReportError 10 docs\\file",
                                        "AnnounceOutput docs\\sub", "ReportError 10 docs\\sub",
                                        "AnnounceOutput docs\\sub\\deep", "ReportError 10 docs\\sub\\deep",
                                        "AnnounceOutput .\\docs\\dotted", "ReportError 10 .\\docs\\dotted",
                                        "AnnounceOutput after"}));
    EXPECT_TRUE(IsLinkOnDisk("docs"));
    EXPECT_EQ(Tree(elsewhere_), std::vector<std::string>{});
    EXPECT_EQ(Contents("after"), BytesOf("after"));
}

// A linked directory where a directory entry goes, or where a file goes:
// refused, the link stays. Nobody was asked about replacing a directory's
// link, and a link to a directory is no file to replace.
TEST_F(ExtractLinks, LinkedDirectoryInAnEntrysPlaceIsRefused) {
    if (!Link(elsewhere_, "docs") || !Link(elsewhere_, "plain")) GTEST_SKIP() << kNoLinks;
    acewrite::Entry docs = Directory("docs");
    docs.attributes |= 0x01; // read-only: would be given to what the link leads to
    Extract(Write(Plain({docs, StoredFile("plain", BytesOf("file"))})));

    EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 10 docs", "ReportError 10 plain"}));
    EXPECT_TRUE(IsLinkOnDisk("docs"));
    EXPECT_TRUE(IsLinkOnDisk("plain"));
    EXPECT_EQ(Tree(elsewhere_), std::vector<std::string>{});
    EXPECT_NE(fs::status(elsewhere_).permissions() & fs::perms::owner_write, fs::perms::none);
}

// A directory found free of links is not looked at again while the call
// lasts, but that holds for it alone: a link whose name begins like the
// checked directory's, or whose name the checked one begins like, or that
// lies below it, still refuses the entry, and nothing reaches what it
// leads to. Each case works in a directory of its own.
TEST_F(ExtractLinks, OnlyADirectoryCheckedIsTakenAsChecked) {
    struct Case {
        std::string label; // the case's own directory
        std::string real;  // below it: made by a directory entry, then written into
        std::string link;  // below it: to elsewhere, made before the call
    };
    const Case cases[] = {
        {"longer", "docs", "docs2"},
        {"shorter", "docs2", "docs"},
        {"below", "docs", "docs/sub"},
    };
    for (const Case& c : cases) {
        host_.Clear();
        fs::create_directories((out_ / c.label / c.link).parent_path());
        if (!Link(elsewhere_, c.label + "/" + c.link)) GTEST_SKIP() << kNoLinks;
        auto stored = [&](const std::string& name) {
            std::string text = c.label + "\\" + name;
            std::replace(text.begin(), text.end(), '/', '\\');
            return text;
        };
        Extract(Write(Plain({Directory(c.label), Directory(stored(c.real)), StoredFile(stored(c.real + "/a"), BytesOf("a")),
                             StoredFile(stored(c.link + "/b"), BytesOf("b")),
                             StoredFile(stored(c.real + "/after"), BytesOf("after"))})));

        EXPECT_EQ(TraceOf({"ReportError"}), std::vector<std::string>{"ReportError 10 " + stored(c.link + "/b")}) << c.label;
        EXPECT_EQ(Tree(elsewhere_), std::vector<std::string>{}) << c.label;
        EXPECT_EQ(Contents(c.label + "/" + c.real + "/a"), BytesOf("a")) << c.label;
        EXPECT_EQ(Contents(c.label + "/" + c.real + "/after"), BytesOf("after")) << c.label;
    }
}

// A directory that was missing when an entry in it was looked at is looked
// at again for the next entry: here the host puts a link in its place while
// it is asked about the first entry, which it declines.
TEST_F(ExtractLinks, MissingDirectoryIsLookedAtAgain) {
    if (!Link(elsewhere_, "probe")) GTEST_SKIP() << kNoLinks;
    host_.confirm = [this](const std::string& name, uint32_t, uint32_t) {
        if (name != "late\\first") return int32_t{'Y'};
        Link(elsewhere_, "late");
        return int32_t{'N'};
    };
    Extract(Write(Plain({StoredFile("late\\first", BytesOf("1")), StoredFile("late\\second", BytesOf("2"))})));

    EXPECT_EQ(TraceOf({"ReportError"}), std::vector<std::string>{"ReportError 10 late\\second"});
    EXPECT_EQ(Tree(elsewhere_), std::vector<std::string>{});
}

// The directory extraction starts in may itself be reached through a link.
TEST_F(ExtractLinks, ExtractionDirectoryMayBeALink) {
    const fs::path via = root_.Path() / "via";
    if (!MakeLink(elsewhere_, via)) GTEST_SKIP() << kNoLinks;
    const std::string archive =
        Write(Plain({Directory("dir"), StoredFile("dir\\file", BytesOf("inside")), StoredFile(".\\top", BytesOf("top"))}));
    fs::current_path(via);
    Extract(archive);
    fs::current_path(out_);

    EXPECT_TRUE(host_.Reports().empty());
    EXPECT_EQ(Tree(elsewhere_), (std::vector<std::string>{"dir", "dir/file", "top"}));
    EXPECT_EQ(ReadFileBytes((elsewhere_ / "dir" / "file").string()), BytesOf("inside"));
}

} // namespace
} // namespace extract_test
