// acehost test and acehost extract, run as a process without a terminal:
// files on disk, messages and exit status.
#include <gtest/gtest.h>

#include "acehost_run.h"
#include "support/archive_files.h"
#include "support/symlinks.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using acewrite::Archive;
using acewrite::Bytes;

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Content that is the same for the same size and seed, so a test calls it again with the arguments
// it built the entry from to get the expected bytes. The seed wraps at 32 bits and its upper half
// picks one of ten characters: seed 1 becomes 1103527590, the upper half is 16838, and index 8
// gives a space.
Bytes Varied(size_t size, uint32_t seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>("abcdefgh \n"[(seed >> 16) % 10]);
    }
    return data;
}

// Gives each test a temporary directory for its archives and a target below it. A test writes an
// archive, runs acehost on it as a process, then checks the exit status, the messages and the
// files on disk. Status 0 stands for success, 1 for a warning and 2 for an error.
class HostExtract : public ::testing::Test {
protected:
    TempDir dir;
    // Has to stay below dir: members are initialised in the order of declaration, and this one
    // calls dir.File. It is a path and no more; a test that needs the directory before the run
    // creates it.
    std::string out = dir.File("out");

    std::string Write(const Archive& archive, const std::string& name = "a.ace") {
        return WriteArchiveFile(dir, name, archive);
    }
    std::string Read(const std::string& relative) const { return ReadWholeFile((fs::path(out) / relative).string()); }
    bool Exists(const std::string& relative) const { return fs::exists(fs::path(out) / relative); }
};

// A few files in directories, compressed and stored; "deep" has no directory entry.
Archive Sample() {
    // The order of the entries matters: tests compare joined output and name lists with it.
    Archive archive;
    archive.entries.push_back(acewrite::Directory("docs"));
    archive.entries.push_back(acewrite::CompressedFile("docs\\guide.txt", Varied(20000, 1)));
    archive.entries.push_back(acewrite::StoredFile("readme.txt", Text("read me\n")));
    archive.entries.push_back(acewrite::CompressedFile("deep\\er\\still.txt", Varied(5000, 2)));
    return archive;
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(HostExtract, ExtractsIntoTheDirectoryWithParentsMade) {
    const std::string archive = Write(Sample());
    HostRun run = RunHost({"extract", archive, "-C", out});
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_EQ(Read("docs/guide.txt"), AsText(Varied(20000, 1)));
    EXPECT_EQ(Read("readme.txt"), "read me\n");
    EXPECT_EQ(Read("deep/er/still.txt"), AsText(Varied(5000, 2)));
    EXPECT_NE(run.out.find("extracted " + Shown("docs\\guide.txt") + "  (20000 bytes)"), std::string::npos) << run.out;
    // 20000 + 8 + 5000 bytes make 25008. The one directory is docs, which has an entry; deep and
    // deep/er are made as parents of still.txt and are not counted.
    EXPECT_NE(run.out.find("Extracted 3 files, 1 directory, 25008 bytes."), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

// A linked directory in the target: acehost makes no directory through it
// and the plug-in writes nothing there; the entries beside it are extracted.
TEST_F(HostExtract, NothingIsMadeThroughALinkInTheTarget) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("docs\\sub\\file.txt", Text("through")));
    archive.entries.push_back(acewrite::StoredFile("beside\\file.txt", Text("beside")));
    const std::string path = Write(archive);
    // The link's destination lies outside the target but inside the temporary directory, so
    // anything that passes through the link can be seen there.
    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(out);
    const fs::path link = fs::path(out) / "docs";
    if (!MakeSymlink(elsewhere, link)) GTEST_SKIP() << "no symbolic links on this system";
    HostRun run = RunHost({"extract", path, "-C", out});
    RemoveSymlink(link);

    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_NE(run.err.find("cannot create " + Shown("docs\\sub\\file.txt")), std::string::npos) << Said(run);
    // Empty means that neither the directory sub nor file.txt came through the link.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(Read("beside/file.txt"), "beside");
}

// A directory entry with a link in its place: refused, told once, and not
// counted as made; what the link leads to keeps its time (the time of the
// directories made is set at the end, and would have gone through it).
TEST_F(HostExtract, DirectoryEntryInALinksPlaceIsRefusedOnce) {
    Archive archive;
    archive.entries.push_back(acewrite::Directory("docs"));
    archive.entries.push_back(acewrite::StoredFile("beside.txt", Text("beside")));
    const std::string path = Write(archive);
    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(out);
    const fs::file_time_type before = fs::last_write_time(elsewhere); // not the entry's time of 2020
    const fs::path link = fs::path(out) / "docs";
    if (!MakeSymlink(elsewhere, link)) GTEST_SKIP() << "no symbolic links on this system";
    HostRun run = RunHost({"extract", path, "-C", out});
    // The first run has already written beside.txt, and there is no terminal to ask at, so -y is
    // needed for the second run to replace it.
    HostRun json = RunHost({"extract", "--json", "-y", path, "-C", out});
    RemoveSymlink(link);

    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_NE(run.out.find("FAILED    docs  (cannot create docs)"), std::string::npos) << Said(run);
    EXPECT_EQ(run.out.find("extracted docs"), std::string::npos) << Said(run);
    // The 6 bytes are those of beside.txt. No directory appears in the sum, since the one
    // directory entry was refused.
    EXPECT_NE(run.out.find("Extracted 1 file, 6 bytes; 1 failed, 1 error."), std::string::npos) << Said(run);
    // A problem of null is how the list marks an entry that went well, so docs must not appear
    // with it.
    EXPECT_EQ(json.out.find("\"name\":\"docs\",\"problem\":null"), std::string::npos) << Said(json);
    EXPECT_NE(json.out.find("\"directories\":0"), std::string::npos) << Said(json);
    EXPECT_EQ(fs::last_write_time(elsewhere), before);
}

// The directories acehost made for one entry are not looked at again for
// the next, but a link whose name begins like one of them, or whose name
// one of them begins like, or that lies below one, is: no directory is made
// through it. Each case works in a directory of its own.
TEST_F(HostExtract, NoDirectoryIsMadeThroughALinkBesideOneMade) {
    struct Case {
        std::string label; // the case's own directory
        std::string made;  // below it: made by acehost for the first entry
        std::string link;  // below it: to elsewhere, before the run
    };
    // The pairs aim at a comparison of bare strings. In "longer", docs2 starts with docs, so it
    // could pass for a directory already dealt with; "shorter" turns the two round. In "below",
    // docs is an ordinary directory but docs/sub is the link, so knowing the parent must not vouch
    // for what lies under it.
    const Case cases[] = {
        {"longer", "docs", "docs2"},
        {"shorter", "docs2", "docs"},
        {"below", "docs", "docs/sub"},
    };
    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    for (const Case& c : cases) {
        // Turns a path below the case's directory into a stored name: docs/a.txt in the case
        // "longer" becomes longer\docs\a.txt.
        auto stored = [&](const std::string& name) {
            std::string text = c.label + "\\" + name;
            std::replace(text.begin(), text.end(), '/', '\\');
            return text;
        };
        Archive archive;
        archive.entries.push_back(acewrite::StoredFile(stored(c.made + "/a.txt"), Text("a")));
        archive.entries.push_back(acewrite::StoredFile(stored(c.link + "/new/b.txt"), Text("b")));
        // Comes after the refused entry and goes into the directory of the first one, which shows
        // that the refusal does not spoil what acehost remembers of that directory.
        archive.entries.push_back(acewrite::StoredFile(stored(c.made + "/after.txt"), Text("after")));
        const std::string path = Write(archive);
        fs::remove_all(out);
        const fs::path link = fs::path(out) / c.label / c.link;
        // A link cannot be created in a directory that is missing. For "below" the parent is
        // out/below/docs, so there docs exists before the run.
        fs::create_directories(link.parent_path());
        if (!MakeSymlink(elsewhere, link)) GTEST_SKIP() << "no symbolic links on this system";
        HostRun run = RunHost({"extract", path, "-C", out});
        RemoveSymlink(link);

        EXPECT_EQ(run.status, 2) << c.label << "\n" << Said(run);
        EXPECT_NE(run.err.find("cannot create " + Shown(stored(c.link + "/new/b.txt"))), std::string::npos)
            << c.label << "\n" << Said(run);
        // The cases share elsewhere, so it must still be empty after each of them for the next
        // check to mean anything.
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.label;
        EXPECT_EQ(Read(c.label + "/" + c.made + "/a.txt"), "a") << c.label;
        EXPECT_EQ(Read(c.label + "/" + c.made + "/after.txt"), "after") << c.label;
    }
}

TEST_F(HostExtract, FlatAndPatternsChooseWhatAndWhere) {
    const std::string archive = Write(Sample());
    struct Case {
        std::vector<std::string> extra;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // With --flat the stored directories are dropped, so still.txt lands in the target itself and
    // deep is not made. A pattern such as *.txt also matches names inside directories, and the
    // name of a directory selects what lies below it.
    const Case cases[] = {
        {{"--flat"}, {"guide.txt", "readme.txt", "still.txt"}, {"docs/guide.txt", "deep"}},
        {{"*.txt", "--flat"}, {"guide.txt", "still.txt", "readme.txt"}, {}},
        {{"docs"}, {"docs/guide.txt"}, {"readme.txt", "deep"}},
        {{"deep/er/still.txt", "readme.txt"}, {"deep/er/still.txt", "readme.txt"}, {"docs"}},
    };
    for (const Case& c : cases) {
        // Without this, a file left by the case before could satisfy the present list or break the
        // absent one.
        fs::remove_all(out);
        std::vector<std::string> args{"extract", archive, "-C", out};
        // The extra arguments go last, so patterns follow the archive's name. The messages below
        // use extra[0] as the label, so each case needs at least one.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        HostRun run = RunHost(args);
        EXPECT_EQ(run.status, 0) << c.extra[0] << "\n" << Said(run);
        for (const std::string& name : c.present) EXPECT_TRUE(Exists(name)) << c.extra[0] << ": " << name;
        for (const std::string& name : c.absent) EXPECT_FALSE(Exists(name)) << c.extra[0] << ": " << name;
    }
}

TEST_F(HostExtract, APatternThatSelectsNothingIsAWarning) {
    HostRun run = RunHost({"extract", Write(Sample()), "-C", out, "readme.txt", "nothing*"});
    // The pattern without a match makes this a warning, not an error: readme.txt, which the other
    // pattern selects, is still extracted.
    EXPECT_EQ(run.status, 1) << Said(run);
    EXPECT_NE(run.err.find("no entry matches nothing*"), std::string::npos) << run.err;
    EXPECT_TRUE(Exists("readme.txt"));
}

TEST_F(HostExtract, TestDecodesAndWritesNothing) {
    const std::string archive = Write(Sample());
    fs::create_directories(out);
    // The second argument is the directory acehost runs in, which is why out is created first. No
    // -C is given, so a file written by mistake would end up there and the last check would find
    // it.
    HostRun run = RunHost({"test", archive}, out);
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_NE(run.out.find("tested    " + Shown("docs\\guide.txt") + "  (20000 bytes)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(": all OK."), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(HostExtract, CrcMismatchIsAnErrorInBothCommands) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("good.txt", Text("good")));
    archive.entries.push_back(acewrite::StoredFile("bad.txt", Text("bad data")));
    // The data of bad.txt is whole; the checksum put into its header does not belong to it, and
    // that is what both commands must notice.
    archive.entries.back().crc32 = 0x12345678;
    const std::string path = Write(archive);
    fs::create_directories(out);
    // Both commands go on past a failed entry to their summary, which counts the error.
    for (const char* command : {"test", "extract"}) {
        HostRun run = RunHost({command, path}, out);
        EXPECT_EQ(run.status, 2) << command << "\n" << Said(run);
        EXPECT_NE(run.err.find("CRC mismatch in bad.txt"), std::string::npos) << Said(run);
        EXPECT_NE(run.out.find("FAILED    bad.txt"), std::string::npos) << Said(run);
        EXPECT_NE(run.out.find("1 error"), std::string::npos) << Said(run);
    }
}

// Where standard output and standard error go to one place (2>&1), an
// entry's message stands between the rows before and after it, in the
// entries' lines and in --json's list alike, however the rows are written.
TEST_F(HostExtract, RowsAndMessagesKeepTheirOrderInOneStream) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("good.txt", Text("good")));
    archive.entries.push_back(acewrite::StoredFile("bad.txt", Text("bad data")));
    // back() is the entry added last, so the checksum has to be set before after.txt is added, or
    // the wrong entry would fail.
    archive.entries.back().crc32 = 0x12345678;
    archive.entries.push_back(acewrite::StoredFile("after.txt", Text("after")));
    const std::string path = Write(archive);
    fs::create_directories(out);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> order; // as they must follow one another
    };
    const Case cases[] = {
        {{"test", path},
         {"tested    good.txt", "error: CRC mismatch in bad.txt", "FAILED    bad.txt", "tested    after.txt", "Tested 2 files"}},
        {{"extract", path, "-y"},
         {"extracted good.txt", "error: CRC mismatch in bad.txt", "FAILED    bad.txt", "extracted after.txt"}},
        {{"test", "--json", path},
         {"\"name\":\"good.txt\"", "error: CRC mismatch in bad.txt", "\"name\":\"bad.txt\"", "\"name\":\"after.txt\"",
          "\"totals\""}},
    };
    for (const Case& c : cases) {
        // The last argument sends standard error into the same stream as standard output, so
        // run.out holds the rows and the messages in the order they were written.
        HostRun run = RunHost(c.args, out, {}, true);
        EXPECT_EQ(run.status, 2) << Said(run);
        size_t at = 0;
        // Each search starts where the text before it ended, so finding them all proves their
        // order. "tested    good.txt" is 18 characters long: found at byte 0, it makes the next
        // search start at byte 18. A miss has to stop the test, because adding a length to npos
        // would wrap round to a small offset.
        for (const std::string& text : c.order) {
            size_t found = run.out.find(text, at);
            ASSERT_NE(found, std::string::npos) << c.args[0] << ": " << text << " after byte " << at << "\n" << run.out;
            at = found + text.size();
        }
    }
}

TEST_F(HostExtract, ExistingFilesFollowTheOverwritePolicy) {
    const std::string archive = Write(Sample());
    struct Case {
        std::vector<std::string> extra;
        bool readOnly;
        int status;
        bool replaced;
        const char* said;
    };
    // Without an option and without a terminal, the existing file is kept and the run ends with a
    // warning, status 1. Keeping it because an option says so is status 0, the same as replacing
    // it.
    const Case cases[] = {
        {{}, false, 1, false, "not overwritten (no terminal to ask"},
        {{"--overwrite", "none"}, false, 0, false, ""}, // kept on request: success, as unzip -n and bsdtar -k
        {{"-k"}, false, 0, false, ""},
        {{"-y"}, false, 0, true, ""},
        {{"--overwrite=all"}, false, 0, true, ""},
        {{"--overwrite=all"}, true, 0, true, ""}, // allowed to replace it: read-only does not stop that (only
                                                  // shows when the tests do not run as root)
    };
    for (const Case& c : cases) {
        // The target is not cleared between cases, so from the second case on the other files of
        // the sample exist too. The content of readme.txt is what tells whether the policy
        // replaced or kept it.
        fs::create_directories(out);
        const fs::path existing = fs::path(out) / "readme.txt";
        // Opening a file for writing needs the owner's write permission, so it is given back first
        // to a file that may have lost it.
        if (fs::exists(existing)) fs::permissions(existing, fs::perms::owner_write, fs::perm_options::add);
        // The stream is a temporary, closed at the end of this statement, so "old" is on disk
        // before the permissions change and before acehost runs. Taking the write permission away
        // first would make this write fail for an ordinary user.
        std::ofstream(existing) << "old";
        if (c.readOnly) fs::permissions(existing, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                        fs::perm_options::remove);
        std::vector<std::string> args{"extract", archive, "-C", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        HostRun run = RunHost(args);
        EXPECT_EQ(run.status, c.status) << Said(run);
        EXPECT_EQ(Read("readme.txt"), c.replaced ? "read me\n" : "old");
        EXPECT_NE(run.err.find(c.said), std::string::npos) << Said(run);
        EXPECT_TRUE(Exists("docs/guide.txt")) << "the other entries are extracted";
    }
}

// Files the archive gives the hidden or system attribute are replaced like
// any other on a second run: Windows refuses to create such a file over an
// existing one unless the attribute is cleared first.
TEST_F(HostExtract, HiddenAndSystemFilesAreReplacedWhenAllowed) {
    // In the attribute bits 0x02 is hidden, 0x04 is system, 0x01 is read-only and 0x20 is archive.
    // So 0x22 is a hidden file, 0x24 a system file, and 0x27 has both and is read-only as well.
    for (uint32_t attributes : {0x22u, 0x24u, 0x27u}) {
        SCOPED_TRACE(attributes);
        Archive archive;
        archive.entries.push_back(acewrite::StoredFile("kept.txt", Text("new\n")));
        archive.entries.back().attributes = attributes;
        const std::string path = Write(archive);
        // The first run creates the file with its attributes, the second has to replace it. One
        // run alone would not reach the case this test is about.
        for (int run = 0; run < 2; ++run) {
            HostRun host = RunHost({"extract", path, "-C", out, "--overwrite=all"});
            EXPECT_EQ(host.status, 0) << "run " << run << "\n" << Said(host);
        }
        EXPECT_EQ(Read("kept.txt"), "new\n");
        // The value 0x27 can leave the file read-only, so it is made writable before it is
        // removed. It has to go, so that the first run for the next value creates a file and does
        // not replace one.
        fs::permissions(fs::path(out) / "kept.txt", fs::perms::owner_write, fs::perm_options::add);
        fs::remove(fs::path(out) / "kept.txt");
    }
}

TEST_F(HostExtract, NothingIsWrittenOutsideTheTargetDirectory) {
    Archive archive;
    // The names try different ways out: climbing at once, going down one directory and climbing
    // two, an absolute path with either slash, a drive letter, and a climb written with forward
    // slashes.
    for (const char* name : {"..\\evil1.txt", "sub\\..\\..\\evil2.txt", "\\evil3.txt", "/evil4.txt", "C:evil5.txt",
                             "../evil6.txt"})
        archive.entries.push_back(acewrite::StoredFile(name, Text("evil")));
    archive.entries.push_back(acewrite::StoredFile("fine.txt", Text("fine")));
    const std::string path = Write(archive);
    // The target lies two levels below dir, so a file that climbs one level out of it lands in
    // out, where the walk at the end still finds it.
    fs::path target = fs::path(out) / "inner";
    HostRun run = RunHost({"extract", path, "-C", target.string()});
    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_NE(run.err.find("points outside the target directory"), std::string::npos) << Said(run);
    EXPECT_EQ(ReadWholeFile((target / "fine.txt").string()), "fine");
    // Looks at the whole temporary directory, the target included, so a refused entry must not
    // turn up inside the target under a shortened name either.
    for (const auto& item : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_EQ(item.path().filename().string().find("evil"), std::string::npos) << item.path();
}

TEST_F(HostExtract, TheArchiveBeingReadIsNeverReplaced) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("a.ace", Text("not the archive")));
    const std::string path = Write(archive);
    const std::string before = ReadWholeFile(path);
    // Acehost runs in the archive's own directory without -C, so the entry a.ace would be written
    // over the archive itself. Even --overwrite all does not allow that; the entry is passed over
    // with a warning.
    HostRun run = RunHost({"extract", path, "--overwrite", "all"}, dir.Path().string());
    EXPECT_EQ(run.status, 1) << Said(run);
    EXPECT_NE(run.err.find("is the archive being read"), std::string::npos) << Said(run);
    EXPECT_EQ(ReadWholeFile(path), before);
}

// Adds a set of volumes to the fixture. WriteSet returns the paths in the order of the volumes,
// and the tests hand acehost the first one, from which it has to find the others.
class HostVolumes : public HostExtract {
protected:
    // A set of three volumes with one entry across all of them.
    std::vector<std::string> WriteSet() {
        Archive archive;
        // The two stored files hold 5 + 9000 = 9005 bytes, more than two volumes of 4000 can take,
        // so the set needs a third.
        archive.volumeDataLimit = 4000;
        archive.entries.push_back(acewrite::StoredFile("small.txt", Text("small")));
        archive.entries.push_back(acewrite::StoredFile("spans.bin", Varied(9000, 3)));
        return acewrite::WriteArchive(dir.File("set.ace"), archive);
    }
};

TEST_F(HostVolumes, FollowsTheSetWhereverTheVolumesAre) {
    std::vector<std::string> volumes = WriteSet();
    ASSERT_EQ(volumes.size(), 3u);
    HostRun run = RunHost({"extract", volumes[0], "-C", out});
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_EQ(Read("spans.bin"), AsText(Varied(9000, 3)));

    // The later volumes elsewhere: --volumes names the place.
    fs::path elsewhere = fs::path(dir.File("elsewhere"));
    fs::create_directories(elsewhere);
    // Starts at 1 because the first volume stays where it is. The others are then no longer beside
    // it, and --volumes is needed to find them.
    for (size_t i = 1; i < volumes.size(); ++i)
        fs::rename(volumes[i], elsewhere / fs::path(volumes[i]).filename());
    // Removes what the first run extracted, so that the check below can succeed only through the
    // second run.
    fs::remove_all(out);
    run = RunHost({"extract", volumes[0], "-C", out, "--volumes", elsewhere.string()});
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_EQ(Read("spans.bin"), AsText(Varied(9000, 3)));
}

TEST_F(HostVolumes, FindsAVolumeWhoseExtensionChangedCase) {
    std::vector<std::string> volumes = WriteSet();
    // Replaces the three characters of the extension and leaves the rest of the path alone. Where
    // the file system ignores case the volume is found under either spelling; elsewhere acehost
    // has to try the other one.
    std::string lower = volumes[1].substr(0, volumes[1].size() - 3) + "c00";
    fs::rename(volumes[1], lower);
    HostRun run = RunHost({"test", volumes[0]});
    EXPECT_EQ(run.status, 0) << Said(run);
}

TEST_F(HostVolumes, AMissingVolumeIsDeclinedWithoutATerminal) {
    std::vector<std::string> volumes = WriteSet();
    // The last volume holds the end of spans.bin, so two messages are due: one for the volume that
    // was not found and one for the entry left incomplete.
    fs::remove(volumes[2]);
    HostRun run = RunHost({"test", volumes[0]});
    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_NE(run.err.find("not found; the entry continued there is incomplete"), std::string::npos) << Said(run);
    EXPECT_NE(run.err.find("spans.bin is incomplete: its data goes on in"), std::string::npos) << Said(run);
}

// cat and extract --stdout give the files' bytes alone, in the archive's
// order, and write nothing where acehost runs; list -1 gives the names.
TEST_F(HostExtract, DataAndNamesForPipes) {
    Archive archive = Sample();
    archive.entries.push_back(acewrite::StoredFile("bad.txt", Text("bad data")));
    archive.entries.back().crc32 = 1;
    const std::string path = Write(archive);
    fs::create_directories(out);
    const std::string guide = AsText(Varied(20000, 1)), still = AsText(Varied(5000, 2));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string data;
    };
    // The third case has no pattern, so it reaches bad.txt and ends with status 2, while the data
    // of the sound entries still comes out whole. The first two leave bad.txt unselected and
    // succeed.
    const Case cases[] = {
        {{"cat", path, "readme.txt", "*still*"}, 0, "read me\n" + still},
        {{"extract", path, "--stdout", "docs"}, 0, guide},
        {{"cat", path}, 2, guide + "read me\n" + still}, // the damaged entry is reported, not written
    };
    for (const Case& c : cases) {
        HostRun run = RunHost(c.args, out);
        EXPECT_EQ(run.status, c.status) << Said(run);
        // Comparing inside EXPECT_TRUE makes a failure print the size and the messages, not some
        // 25000 bytes of data.
        EXPECT_TRUE(run.out == c.data) << run.out.size() << " bytes\n" << run.err;
        EXPECT_TRUE(fs::is_empty(out)) << "nothing written where acehost runs";
    }
    HostRun names = RunHost({"list", "-1", path});
    EXPECT_EQ(names.status, 0) << Said(names);
    // The list has a line for each entry: docs is there, but deep is not, as it has no entry of
    // its own. bad.txt is listed with status 0, since its wrong checksum shows only when its data
    // is decoded.
    EXPECT_EQ(names.out, Shown("docs\ndocs\\guide.txt\nreadme.txt\ndeep\\er\\still.txt\nbad.txt\n"));
}

TEST_F(HostExtract, SolidArchivesExtractWhole) {
    Archive archive;
    archive.header.flags = acewrite::kArchiveSolid;
    for (int i = 0; i < 5; ++i)
        archive.entries.push_back(acewrite::CompressedFile("part" + std::to_string(i) + ".txt", Varied(30000, 7)));
    const std::string path = Write(archive);
    // Entries of a solid archive build on the data before them, so part0 to part3 have to be
    // decoded to get at part4, although the pattern selects part4 alone. They must be neither
    // written nor counted in the sum.
    HostRun run = RunHost({"extract", path, "-C", out, "part4.txt"});
    ASSERT_EQ(run.status, 0) << Said(run);
    EXPECT_EQ(Read("part4.txt"), AsText(Varied(30000, 7)));
    EXPECT_FALSE(Exists("part3.txt"));
    EXPECT_NE(run.out.find("Extracted 1 file, 30000 bytes."), std::string::npos) << run.out;
}

} // namespace

namespace {

// Each report code the plug-in raises reaches the user as a sentence, with
// the exit status of an error.
TEST_F(HostExtract, ReportsBecomeSentences) {
    // Takes the entry by value and moves it into an archive of its own, so that each report can
    // come from that entry alone.
    auto single = [](acewrite::Entry entry) {
        Archive archive;
        archive.entries.push_back(std::move(entry));
        return archive;
    };
    auto encrypted = acewrite::StoredFile("secret.txt", Text("x"));
    // Marks the entry as encrypted in its header; its data stays the plain letter x.
    encrypted.flags = acewrite::kFileEncrypted;
    auto method = acewrite::StoredFile("future.bin", Text("x"));
    method.method = 7;
    method.packed = Text("x");
    auto large = acewrite::StoredFile("large.bin", Text("x"));
    large.method = 1;
    large.packed = Text("xxxx");
    // 2^25 bytes are 32 MiB, which is more than acehost lets the plug-in use, so the entry is
    // reported for its size.
    large.parameters = 15; // a dictionary of 2^25 bytes
    struct Case {
        Archive archive;
        const char* said;
    };
    const Case cases[] = {
        {single(encrypted), "secret.txt: the entry is encrypted"},
        {single(method), "future.bin: unknown compression method"},
        {single(large), "an entry needs a larger dictionary than the memory available"},
    };
    int i = 0;
    for (const Case& c : cases) {
        HostRun run = RunHost({"test", Write(c.archive, "r" + std::to_string(i++) + ".ace")});
        EXPECT_EQ(run.status, 2) << c.said << "\n" << Said(run);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << Said(run);
    }
    // A volume cut short in the middle of an entry's data.
    Archive whole = single(acewrite::StoredFile("cut.bin", Bytes(5000, 'c')));
    Bytes bytes = acewrite::Build(whole);
    // The stored data stands at the end of the file, so the cut leaves the header whole and 4000
    // of the 5000 bytes. The checksum of what remains does not match the header's, hence the CRC
    // message.
    bytes.resize(bytes.size() - 1000);
    HostRun run = RunHost({"test", WriteFile(dir, "cut.ace", bytes)});
    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_NE(run.err.find("CRC mismatch in cut.bin"), std::string::npos) << Said(run);
    // An archive cut inside its second entry's header: not a sound archive
    // of one entry.
    Archive two;
    two.entries = {acewrite::StoredFile("one.txt", Text("one")), acewrite::StoredFile("two.txt", Text("two"))};
    bytes = acewrite::Build(two);
    // Takes off the 3 bytes of data of two.txt and the last 10 bytes of its header. one.txt is
    // still whole, so it is the entry the message names as the last one before the damage.
    bytes.resize(bytes.size() - 3 - 10);
    run = RunHost({"test", WriteFile(dir, "truncated.ace", bytes)});
    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_NE(run.err.find("damaged archive: the block header after one.txt is damaged or cut short"), std::string::npos) << Said(run);
    // The extension .ace does not help a file in which no archive signature is found; the text is
    // turned down as a whole, with status 2.
    run = RunHost({"test", WriteFile(dir, "text.ace", Text("not an archive at all, but long enough to be searched"))});
    EXPECT_EQ(run.status, 2) << Said(run);
    EXPECT_NE(run.err.find("text.ace is not an ACE archive"), std::string::npos) << Said(run);
}

} // namespace
