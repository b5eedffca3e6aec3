// acehost comment, and the comment above the table of acehost list.
#include <gtest/gtest.h>

#include "acehost_run.h"
#include "support/archive_files.h"

#include <string>

using acewrite::Archive;

namespace {

// Builds small archives in a fresh temporary directory for each test, runs acehost on them as a
// separate process and compares its exit status and output with the text that went into the
// header.
class HostComment : public ::testing::Test {
protected:
    TempDir dir;

    // Returns the path of an archive with one three-byte file and the given comment. A test that
    // makes several passes a name for each, so that no case reads another's file.
    std::string WithComment(const std::string& text, const std::string& name = "a.ace") {
        Archive archive;
        archive.header.commentText = text;
        archive.entries.push_back(acewrite::StoredFile("file.txt", acewrite::Bytes(3, 'f')));
        return WriteArchiveFile(dir, name, archive);
    }
};

// Comments were typed on DOS and Windows: OEM code page 437, CR LF line ends.
TEST_F(HostComment, PrintsTheTextAsTheTerminalShowsIt) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // Each byte from 0x80 up is one character of code page 437: 0xDA, 0xC4, 0xC4, 0xBF come out as
    // ┌──┐. CR LF becomes LF, a missing line end is added and blank lines at the end are dropped.
    // The third literal is split because a hex escape takes in every hex digit after it, and the
    // letter e is one.
    const Case cases[] = {
        {"Release 1.0\r\nBuilt on DOS\r\n", "Release 1.0\nBuilt on DOS\n"},
        {"\xda\xc4\xc4\xbf\r\n\xb3ok\xb3\r\n\xc0\xc4\xc4\xd9", "┌──┐\n│ok│\n└──┘\n"},
        {"Gr\x81\xe1" "e \x9b\xf8", "Grüße ¢°\n"},
        {"bell\x07 and \x1b[2J clear", "bell? and ?[2J clear\n"}, // no control of the terminal
        {"tab\tstays\n\n\n", "tab\tstays\n"},
    };
    int i = 0;
    for (const Case& c : cases) {
        HostRun run = RunHost({"comment", WithComment(c.stored, "c" + std::to_string(i++) + ".ace")});
        EXPECT_EQ(run.status, 0) << Said(run);
        EXPECT_EQ(run.out, c.shown) << c.stored;
    }
}

TEST_F(HostComment, ListShowsTheCommentAboveTheTable) {
    HostRun run = RunHost({"list", WithComment("First line\r\nsecond line")});
    ASSERT_EQ(run.status, 0) << Said(run);
    size_t comment = run.out.find("Comment:\n  First line\n  second line\n");
    size_t table = run.out.find("Attr ");
    EXPECT_NE(comment, std::string::npos) << run.out;
    EXPECT_LT(comment, table) << run.out;
    EXPECT_NE(run.out.find("Flags:   comment"), std::string::npos) << run.out;
}

TEST_F(HostComment, JsonCarriesTheComment) {
    const std::string path = WithComment("say \"hi\"\r\nbye");
    for (const char* command : {"comment", "list"}) {
        HostRun run = RunHost({command, "--json", path});
        EXPECT_EQ(run.status, 0) << Said(run);
        // In the output the quotes and the line end are escapes: a backslash and the letter n
        // stand where CR LF was stored.
        EXPECT_NE(run.out.find("\"comment\":\"say \\\"hi\\\"\\nbye\""), std::string::npos) << command << "\n" << run.out;
    }
}

// A comment longer than the header's room (about 2000 bytes of text) is
// shown as far as it goes, with a note that it was cut; one that fits
// exactly has none.
TEST_F(HostComment, ACutCommentIsNoted) {
    std::string text;
    // A repeatable mix of letters and spaces, 3000 bytes long. The seed wraps at 32 bits; from 1
    // it becomes 1103527590, whose upper half 16838 leaves 8 by 9, so the text starts with a
    // space.
    for (uint32_t seed = 1; text.size() < 3000;) {
        seed = seed * 1103515245u + 12345u;
        text += "abcdefgh "[(seed >> 16) % 9];
    }
    struct Case {
        std::string stored;
        bool cut;
    };
    const Case cases[] = {{text, true}, {text.substr(0, 1500), false}};
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = WithComment(c.stored, "cut" + std::to_string(i++) + ".ace");
        HostRun comment = RunHost({"comment", path});
        EXPECT_EQ(comment.status, 0) << Said(comment);
        EXPECT_EQ(comment.out.compare(0, 1000, c.stored, 0, 1000), 0) << "its start is shown\n" << Said(comment);
        // Comparing with c.cut checks both directions: the note has to be there for 3000 bytes and
        // absent for 1500.
        EXPECT_EQ(comment.err.find("the comment is cut") != std::string::npos, c.cut) << Said(comment);
        HostRun list = RunHost({"list", path});
        EXPECT_EQ(list.out.find("Comment: (cut") != std::string::npos, c.cut) << list.out;
        HostRun json = RunHost({"comment", "--json", path});
        EXPECT_NE(json.out.find(c.cut ? "\"commentCut\":true" : "\"commentCut\":false"), std::string::npos) << json.out;
    }
}

TEST_F(HostComment, WithoutACommentNothingIsPrinted) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("file.txt", acewrite::Bytes(3, 'f')));
    HostRun run = RunHost({"comment", WriteArchiveFile(dir, "plain.ace", archive)});
    EXPECT_EQ(run.status, 0) << Said(run);
    EXPECT_EQ(run.out, "");
    // An archive that cannot be opened is an error with status 2, unlike an archive that has no
    // comment.
    run = RunHost({"comment", dir.File("missing.ace")});
    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_NE(run.err.find("cannot open"), std::string::npos) << Said(run);
}

} // namespace
