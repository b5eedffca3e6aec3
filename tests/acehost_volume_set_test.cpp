// acehost and a set of volumes: each volume checked by its own archive
// header before the plug-in reads it, a set started from a later volume
// refused, and a missing volume told as what it cuts off. Text and --json.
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

Bytes Varied(size_t size, uint32_t seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>(seed >> 16);
    }
    return data;
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The entry of that name in a --json document (null when there is none).
nlohmann::json JsonEntry(const nlohmann::json& doc, const std::string& name) {
    if (doc.is_object())
        for (const nlohmann::json& entry : doc["entries"])
            if (entry["name"] == name) return entry;
    return nullptr;
}

class HostVolumeSet : public ::testing::Test {
protected:
    TempDir dir;
    std::string out = dir.File("out");
    std::vector<std::string> volumes;

    // Four volumes: first.bin in the first, across.bin from the first into
    // the second, later.bin from the second to the fourth.
    void SetUp() override {
        Archive archive;
        archive.volumeDataLimit = 4000;
        archive.entries.push_back(acewrite::StoredFile("first.bin", Varied(1000, 1)));
        archive.entries.push_back(acewrite::StoredFile("across.bin", Varied(5000, 2)));
        archive.entries.push_back(acewrite::StoredFile("later.bin", Varied(9000, 3)));
        volumes = acewrite::WriteArchive(dir.File("set.ace"), archive);
        ASSERT_EQ(volumes.size(), 4u);
    }
    std::string Name(size_t volume) const { return fs::path(volumes[volume]).filename().string(); }
};

// Started from a later volume, nothing is read: its first entry goes on
// from a volume before it.
TEST_F(HostVolumeSet, ALaterVolumeIsNoPlaceToStart) {
    for (const char* command : {"list", "test", "extract"}) {
        for (bool json : {false, true}) {
            SCOPED_TRACE(std::string(command) + (json ? " --json" : ""));
            std::vector<std::string> args{command, Name(2)};
            if (std::string(command) == "extract") args.insert(args.end(), {"-C", "out"});
            if (json) args.push_back("--json");
            HostRun run = RunHost(args, dir.Path().string());
            EXPECT_EQ(run.status, 2) << Said(run);
            EXPECT_NE(run.err.find("set.C01 is volume 2 of a set; start from its first volume (likely set.ace)"),
                      std::string::npos)
                << Said(run);
            EXPECT_EQ(run.err.find("CRC"), std::string::npos) << Said(run);
            EXPECT_FALSE(fs::exists(out)) << "nothing is extracted";
        }
    }
}

// In the place of the next volume lies another volume of the set: it is
// not taken, and the entry it would have continued is incomplete, not
// another entry's CRC error with a file of the wrong bytes.
TEST_F(HostVolumeSet, AnotherVolumeInTheNextOnesPlaceIsNotTaken) {
    fs::remove(volumes[1]);
    fs::copy_file(volumes[2], volumes[1]);
    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        fs::remove_all(out);
        std::vector<std::string> args{"extract", volumes[0], "-C", out};
        if (json) args.push_back("--json");
        HostRun run = RunHost(args);
        EXPECT_EQ(run.status, 2) << Said(run);
        EXPECT_NE(run.err.find(Shown(volumes[1]) + " is volume 2 of a set, not volume 1, which comes next"),
                  std::string::npos)
            << Said(run);
        EXPECT_EQ(run.err.find("later.bin"), std::string::npos) << Said(run);
        EXPECT_EQ(ReadWholeFile(out + "/first.bin"), AsText(Varied(1000, 1)));
        EXPECT_NE(fs::exists(out + "/across.bin") ? fs::file_size(out + "/across.bin") : 0, 5000u)
            << "no file of the wrong bytes at full size";
        if (json) {
            nlohmann::json across = JsonEntry(HostJson(run), "across.bin");
            EXPECT_EQ(across["size"], 3000) << run.out;
            EXPECT_EQ(across["status"], "incomplete") << run.out;
        } else {
            EXPECT_NE(run.out.find("incomplete across.bin  (3000 bytes; its data goes on in " + Shown(volumes[1])),
                      std::string::npos)
                << run.out;
        }
    }
}

// A missing volume: the entry it cuts is incomplete, and the summary says
// that the set went on beyond the volumes read.
TEST_F(HostVolumeSet, AMissingVolumeCutsTheSetShort) {
    fs::remove(volumes[2]);
    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        std::vector<std::string> args{"test", volumes[0]};
        if (json) args.push_back("--json");
        HostRun run = RunHost(args);
        EXPECT_EQ(run.status, 2) << Said(run);
        EXPECT_NE(run.err.find("later.bin is incomplete: its data goes on in " + Shown(volumes[2]) + ", which was not read"),
                  std::string::npos)
            << Said(run);
        EXPECT_EQ(run.err.find("CRC mismatch"), std::string::npos) << Said(run);
        if (json) {
            const nlohmann::json doc = HostJson(run);
            EXPECT_EQ(JsonEntry(doc, "across.bin")["size"], 5000) << run.out;
            EXPECT_EQ(JsonEntry(doc, "across.bin")["status"], "ok") << run.out;
            EXPECT_EQ(JsonEntry(doc, "later.bin")["size"], 2000) << run.out;
            EXPECT_EQ(JsonEntry(doc, "later.bin")["status"], "incomplete") << run.out;
            EXPECT_EQ(doc["missingVolume"], volumes[2]) << run.out;
        } else {
            EXPECT_NE(run.out.find("incomplete later.bin  (2000 bytes; its data goes on in " + Shown(volumes[2])),
                      std::string::npos)
                << run.out;
            EXPECT_NE(run.out.find("Tested 2 files, 6000 bytes; 1 failed, 1 error, 1 warning.\nThe set goes on beyond " +
                                   Shown(volumes[1]) + ": " + Shown(volumes[2]) + " was not read, nor anything after it."),
                      std::string::npos)
                << run.out;
        }
    }
}

// list shows the whole set: entries continued across volumes are one row
// with the packed bytes of all their parts, and the totals are the set's.
// --one-volume lists a volume alone; a missing volume ends the listing
// with a warning naming it.
TEST_F(HostVolumeSet, ListShowsTheWholeSet) {
    struct Case {
        const char* what;
        size_t start;       // the volume named
        bool oneVolume;
        bool removeThird;
        std::vector<std::string> lines; // in the text table, in order
        size_t volumesRead;             // --json: archive.volumes
        int files;                      // --json: totals.files
        bool missing;                   // --json: missingVolume is named
        std::string warning;
    };
    const std::string row = "  2020-06-15 12:30:00  ";
    const Case cases[] = {
        {"the whole set",
         0,
         false,
         false,
         {"1000        1000" + row + "first.bin\n", "5000        5000" + row + "across.bin\n",
          "9000        9000" + row + "later.bin\n", "15000       15000                       3 files, packed to 100.0%, in 4 volumes\n"},
         4, 3, false,
         ""},
        {"the first volume alone",
         0,
         true,
         false,
         {"5000        3000" + row + "across.bin [continues in the next volume]\n", "2 files, packed to 66.7%\n"},
         1, 2, false,
         ""},
        {"a middle volume alone",
         1,
         true,
         false,
         {"5000        2000" + row + "across.bin [continued from the previous volume]\n",
          "9000        2000" + row + "later.bin [continues in the next volume]\n"},
         1, 2, false,
         ""},
        {"a volume missing",
         0,
         false,
         true,
         {"5000        5000" + row + "across.bin\n", "9000        2000" + row + "later.bin [continues in the next volume]\n",
          "in 2 volumes\nThe set goes on beyond "},
         2, 3, true,
         "next volume " + Shown(dir.File("set.C01")) + " not found; the listing ends at " + Shown(dir.File("set.C00"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path aside = dir.File("aside");
        if (c.removeThird) fs::rename(volumes[2], aside);
        for (bool json : {false, true}) {
            std::vector<std::string> args{"list", volumes[c.start]};
            if (c.oneVolume) args.push_back("--one-volume");
            if (json) args.push_back("--json");
            HostRun run = RunHost(args);
            EXPECT_EQ(run.status, c.warning.empty() ? 0 : 1) << Said(run);
            if (json) {
                const nlohmann::json doc = HostJson(run);
                ASSERT_TRUE(doc.is_object());
                EXPECT_EQ(doc["archive"]["volumes"].size(), c.volumesRead) << run.out;
                EXPECT_EQ(doc["totals"]["files"], c.files) << run.out;
                EXPECT_EQ(doc["missingVolume"].is_string(), c.missing) << run.out;
                if (c.start == 0 && !c.oneVolume && !c.removeThird) {
                    const nlohmann::json across = JsonEntry(doc, "across.bin");
                    EXPECT_EQ(across["packed"], 5000) << "one row for the entry's parts\n" << run.out;
                    EXPECT_EQ(across["continuesInNext"], false) << run.out;
                    EXPECT_LT(across["firstVolume"], across["lastVolume"]) << "the volumes it spans\n" << run.out;
                    EXPECT_TRUE(across["crc32"].is_string()) << run.out;
                }
            }
            size_t at = 0;
            for (const std::string& part : json ? std::vector<std::string>{} : c.lines) {
                size_t found = run.out.find(part, at);
                EXPECT_NE(found, std::string::npos) << part << "\n" << run.out;
                if (found != std::string::npos) at = found;
            }
            if (!c.warning.empty()) {
                EXPECT_NE(run.err.find(c.warning), std::string::npos) << Said(run);
            }
        }
        if (c.removeThird) fs::rename(aside, volumes[2]);
    }
}

} // namespace
