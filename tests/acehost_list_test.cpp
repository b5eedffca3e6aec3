// acehost list, run as a process on archives that acewrite writes.
#include <gtest/gtest.h>

#include "acehost_run.h"
#include "support/archive_files.h"

#include <string>
#include <vector>

using acewrite::Archive;
using acewrite::Bytes;

namespace {

// Copies the characters without a terminating zero, so "hello, world\n" gives the 13 bytes that
// the table test expects as a size.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The default name in Write serves tests with a single archive. Tests that write several in a loop
// pass a different name for each, so that the files stay apart in the one directory.
class HostList : public ::testing::Test {
protected:
    TempDir dir;

    std::string Write(const Archive& archive, const std::string& name = "a.ace") {
        return WriteArchiveFile(dir, name, archive);
    }
};

// The expected rows include the padding between columns, so a change of a column's width or order
// breaks this test even when the values are right.
TEST_F(HostList, TableShowsEveryEntryWithItsFieldsAndASummary) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("readme.txt", Text("hello, world\n")));
    archive.entries.push_back(acewrite::Directory("docs"));
    auto guide = acewrite::StoredFile("docs\\guide.txt", Bytes(1234, 'g'));
    // 0x21 is 0x20 for archive plus 0x01 for read-only, shown as ".R..A" where the entry with
    // default attributes has "....A".
    guide.attributes = 0x21; // archive, read-only
    archive.entries.push_back(guide);
    HostRun run = RunHost({"list", Write(archive)});
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_NE(run.out.find("....A          13          13  2020-06-15 12:30:00  readme.txt"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("D....           0           0  2020-06-15 12:30:00  docs\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(".R..A        1234        1234  2020-06-15 12:30:00  " + Shown("docs\\guide.txt")),
              std::string::npos)
        << run.out;
    // The sum is 13 + 0 + 1234 = 1247. Both files are stored uncompressed, so the packed sum is
    // the same and the ratio is 100.0%. The directory is counted apart from the files.
    EXPECT_NE(run.out.find("1247        1247                       2 files, 1 directory, packed to 100.0%"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Host:    Win32, version 2.0 needed to extract"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Flags:   none"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

// One archive is written for each flag, so that each word is checked alone.
TEST_F(HostList, DescriptionNamesEachArchiveFlag) {
    struct Case {
        uint16_t flag;
        const char* word;
    };
    const Case cases[] = {
        {acewrite::kArchiveSolid, "solid"},
        {acewrite::kArchiveLocked, "locked"},
        {acewrite::kArchiveRecovery, "recovery record"},
        {acewrite::kArchiveAuthenticity, "authenticity verification"},
        {acewrite::kArchiveMultiVolume, "multi-volume"},
    };
    for (const Case& c : cases) {
        Archive archive;
        archive.header.flags = c.flag;
        archive.entries.push_back(acewrite::StoredFile("x", Text("x")));
        // The first four letters are enough to tell the files apart: soli, lock, reco, auth and
        // mult.
        HostRun run = RunHost({"list", Write(archive, std::string(c.word).substr(0, 4) + ".ace")});
        EXPECT_EQ(run.status, 0) << c.word << "\n" << Said(run);
        // The line break right after the word makes the check exact: a second flag on the same
        // line would fail it.
        EXPECT_NE(run.out.find(std::string("Flags:   ") + c.word + "\n"), std::string::npos) << c.word << "\n" << run.out;
    }
}

TEST_F(HostList, HostSystemAndVersionFromTheArchiveHeader) {
    struct Case {
        uint8_t hostOs;
        // Ten times the version that is shown: 20 is printed as 2.0, 25 as 2.5 and 10 as 1.0.
        uint8_t version;
        const char* said;
    };
    const Case cases[] = {
        {0, 20, "Host:    MS-DOS, version 2.0 needed to extract"},
        {2, 25, "Host:    Win32, version 2.5 needed to extract"},
        {12, 10, "Host:    unknown, version 1.0 needed to extract"}, // beyond the table of systems
    };
    for (const Case& c : cases) {
        Archive archive;
        archive.header.hostOs = c.hostOs;
        archive.header.versionToExtract = c.version;
        archive.entries.push_back(acewrite::StoredFile("x", Text("x")));
        // std::to_string takes the uint8_t as an int, so the names are h0.ace, h2.ace and h12.ace
        // and hold no raw character codes.
        HostRun run = RunHost({"list", Write(archive, "h" + std::to_string(c.hostOs) + ".ace")});
        EXPECT_EQ(run.status, 0) << Said(run);
        EXPECT_NE(run.out.find(c.said), std::string::npos) << c.said << "\n" << run.out;
    }
}

TEST_F(HostList, FindsTheArchiveBehindASelfExtractorStub) {
    Archive archive;
    // 40 * 1024 is 40960, the offset that the output has to name below. The stub is just one
    // letter repeated, so the archive has to be found by its own content and not through the
    // structure of a program file.
    archive.stub = Bytes(40 * 1024, 'M');
    archive.entries.push_back(acewrite::StoredFile("inside.txt", Text("inside")));
    HostRun run = RunHost({"list", Write(archive, "setup.exe")});
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_NE(run.out.find("the archive starts at byte 40960"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("inside.txt"), std::string::npos) << run.out;
}

TEST_F(HostList, ListsAThousandEntries) {
    Archive archive;
    // The sizes run from 0 to 6 bytes, so every seventh file, beginning with file0.dat, is empty
    // and has to be listed like the others.
    for (int i = 0; i < 1000; ++i)
        archive.entries.push_back(acewrite::StoredFile("dir\\file" + std::to_string(i) + ".dat", Bytes(i % 7, 'z')));
    HostRun run = RunHost({"list", Write(archive)});
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_NE(run.out.find(Shown("dir\\file999.dat")), std::string::npos);
    // The leading space keeps a longer number that ends in 1000 from matching. On failure only the
    // end of the output is printed, as the whole table has a thousand rows.
    EXPECT_NE(run.out.find(" 1000 files"), std::string::npos) << run.out.substr(run.out.size() - 300);
}

TEST_F(HostList, FirstVolumeAloneMarksTheEntryThatContinues) {
    Archive archive;
    // The 2500 bytes of the entry exceed this limit of 1000, so its data cannot end in the first
    // volume. With --one-volume the listing has to mark it as continued.
    archive.volumeDataLimit = 1000;
    archive.entries.push_back(acewrite::StoredFile("big.bin", Bytes(2500, 'b')));
    HostRun run = RunHost({"list", Write(archive), "--one-volume"});
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_NE(run.out.find("multi-volume"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("big.bin [continues in the next volume]"), std::string::npos) << run.out;
}

// Stored names are OEM (437); the plug-in gives them as ANSI (1252), the
// terminal gets UTF-8.
TEST_F(HostList, NamesReachTheTerminalAsUtf8) {
    Archive archive;
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, b and e would become part of \x81. The same holds for the e after \xe1. Byte 0x81 is
    // ü in code page 437, and UTF-8 writes it as c3 bc.
    archive.entries.push_back(acewrite::StoredFile("\x81" "ber.txt", Text("u")));    // ü
    archive.entries.push_back(acewrite::StoredFile("Gr\x94\xe1" "e.txt", Text("o"))); // öß
    HostRun run = RunHost({"list", Write(archive)});
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_NE(run.out.find("\xc3\xbc" "ber.txt"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Gr\xc3\xb6\xc3\x9f" "e.txt"), std::string::npos) << run.out;
}

TEST_F(HostList, PatternsNarrowTheTable) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("a.txt", Text("a")));
    archive.entries.push_back(acewrite::StoredFile("src\\b.TXT", Text("b")));
    archive.entries.push_back(acewrite::StoredFile("src\\c.cpp", Text("c")));
    archive.entries.push_back(acewrite::StoredFile("doc\\d.md", Text("d")));
    struct Case {
        std::vector<std::string> patterns;
        std::vector<std::string> shown;
    };
    // The patterns are matched against stored names with backslashes, yet "src/?.cpp" has to find
    // src\c.cpp, so both separators count as the same. The ? stands for one character. A bare
    // "c.cpp" finds the file inside src, and two patterns together select what either of them
    // matches.
    const Case cases[] = {
        {{"*.txt"}, {"a.txt", "src\\b.TXT"}}, // any directory, any case
        {{"src"}, {"src\\b.TXT", "src\\c.cpp"}},  // a directory selects what lies below it
        {{"src/?.cpp", "doc\\*"}, {"src\\c.cpp", "doc\\d.md"}},
        {{"c.cpp"}, {"src\\c.cpp"}},
    };
    const std::string path = Write(archive);
    const std::string all[] = {"a.txt", "src\\b.TXT", "src\\c.cpp", "doc\\d.md"};
    for (const Case& c : cases) {
        std::vector<std::string> args{"list", path};
        args.insert(args.end(), c.patterns.begin(), c.patterns.end());
        HostRun run = RunHost(args);
        EXPECT_EQ(run.status, 0) << Said(run);
        for (const std::string& name : all) {
            bool wanted = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
            // Compared with wanted in both directions, so an entry that the patterns do not select
            // has to be absent. The two spaces and the line break around the name make it match a
            // whole last column and not part of a longer path.
            EXPECT_EQ(run.out.find("  " + Shown(name) + "\n") != std::string::npos, wanted)
                << c.patterns[0] << " / " << name << "\n" << run.out;
        }
    }
}

TEST_F(HostList, FailuresEndWithStatusTwoAndSayWhy) {
    Archive damaged;
    damaged.entries.push_back(acewrite::StoredFile("first.txt", Text("1")));
    damaged.entries.push_back(acewrite::StoredFile("second.txt", Text("2")));
    // Only the last entry is damaged. first.txt comes before it and can still be read, which the
    // check at the end of this test depends on.
    damaged.entries.back().overrides.damageCrc = true;
    const std::string damagedPath = Write(damaged, "damaged.ace");
    const std::string notAce = WriteFile(dir, "plain.txt", Text("no archive in here, just text that is long enough"));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said; // on stderr
    };
    // The wrong command, option and option value are tried on plain.txt, which is no archive, and
    // still have to be reported as what they are. The name of 600 letters is longer than common
    // file systems allow and has to end as an ordinary failure to open.
    const Case cases[] = {
        {{"list", dir.File("missing.ace")}, 2, "cannot open"},
        {{"list", notAce}, 2, "is not an ACE archive"},
        {{"list", damagedPath}, 2, "damaged archive"},
        {{"list"}, 2, "no archive given"},
        {{"frobnicate", notAce}, 2, "unknown command"},
        {{"list", notAce, "--bogus"}, 2, "unknown option"},
        {{"extract", notAce, "--overwrite", "maybe"}, 2, "ask, all or none"},
        {{"list", notAce, "--plugin", dir.File("none.so")}, 2, "cannot load the plug-in"},
        {{"extract", dir.File(std::string(600, 'n') + ".ace")}, 2, "cannot open"},
    };
    for (const Case& c : cases) {
        HostRun run = RunHost(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << Said(run);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.said << "\n" << Said(run);
    }
    // The damaged archive is listed once more to look at standard output: the error does not take
    // back the rows found before it.
    HostRun run = RunHost({"list", damagedPath});
    EXPECT_NE(run.out.find("first.txt"), std::string::npos) << "entries before the damage are listed\n" << run.out;
}

TEST_F(HostList, LoadsThePluginNamedOnTheCommandLine) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("x.txt", Text("x")));
    // The option and its value stand before the archive here, so the plug-in's path must not be
    // taken for the archive to list.
    HostRun run = RunHost({"list", "--plugin", BuiltFile(ACE_PLUGIN_FILE), Write(archive)});
    EXPECT_EQ(run.status, 0) << Said(run);
    EXPECT_NE(run.out.find("x.txt"), std::string::npos) << run.out;
}

TEST_F(HostList, HelpDescribesTheCommands) {
    // Help that was asked for is a success: it goes to standard output with status 0, while the
    // usage errors tested above end with 2.
    HostRun run = RunHost({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"list", "test", "extract", "comment", "--directory DIR", "--flat", "--overwrite",
                             "--yes", "--keep", "--volumes", "--json", "--version", "Exit status"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

} // namespace
