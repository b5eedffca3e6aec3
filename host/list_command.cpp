// acehost list: the archive's description, its comment and a table of its entries.
#include "commands.h"
#include "file_headers.h"
#include "json_output.h"
#include "pattern.h"
#include "plugin_names.h"
#include "report.h"
#include "services.h"
#include "session.h"
#include "system.h"
#include "text.h"
#include "volume_header.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace acehost {
namespace {

// What the table shows of one entry; the plug-in's records are 1.5 KiB.
struct Row {
    std::string name; // ANSI
    // The unpacked size as the plug-in gives it for the whole entry. Parts in further volumes
    // don't add to it, unlike packed.
    uint32_t size;
    uint64_t packed; // in all the volumes listed
    uint32_t attributes;
    uint64_t time; // FILETIME, UTC
    // After a merge across volumes, continuedFromPrevious still speaks of the first part listed,
    // while continuesInNext follows the last one.
    bool encrypted, continuedFromPrevious, continuesInNext;
    std::string hostName; // UTF-8
    // Major number above the low byte, minor number in it; Version() turns it into text.
    int32_t versionNeeded;
    // Where it lies: the volumes of its first and last part (indices into
    // g_session.volumesRead), and its place among the first one's entries.
    size_t firstVolume, lastVolume, ordinal;
    // Means something only while factsKnown is true; until then it holds default values.
    FileHeaderFacts facts;
    // Set by ReadFacts alone, which RunList calls just for --json and -v. Stays false when the
    // volume's headers yielded no entry at this row's place.
    bool factsKnown;

    bool IsDirectory() const { return (attributes & ACE_ATTRIBUTE_DIRECTORY) != 0; }
};

// The text always has five columns, with a dot for an attribute that is not set, so that the table
// stays aligned. A read-only directory gives "DR...".
std::string Attributes(uint32_t attributes) {
    std::string text = ".....";
    if (attributes & ACE_ATTRIBUTE_DIRECTORY) text[0] = 'D';
    if (attributes & ACE_ATTRIBUTE_READONLY) text[1] = 'R';
    if (attributes & ACE_ATTRIBUTE_HIDDEN) text[2] = 'H';
    if (attributes & ACE_ATTRIBUTE_SYSTEM) text[3] = 'S';
    if (attributes & ACE_ATTRIBUTE_ARCHIVE) text[4] = 'A';
    return text;
}

// The high part is the major number and the low byte the minor one, both in decimal: 0x0214 gives
// 2 and 20, so "2.20".
std::string Version(int32_t packed) { return std::to_string(packed >> 8) + "." + std::to_string(packed & 0xFF); }

// The set's counts: the session's, and the volumes listed.
struct Totals {
    // A reference, so what RunList adds up here is added to g_session.counts itself and not to a
    // copy.
    Counts& counts;
    int volumes = 1;
};

// A CRC-32 as zip tools show it: the stored register inverted, in hex.
std::string Hex(uint32_t value) {
    // Room for eight digits and the terminating zero; %08x keeps leading zeros, so 0xABC becomes
    // "00000abc".
    char text[12];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// A method without a name here keeps its number in the text, so an entry packed with it can still
// be listed.
std::string MethodName(uint8_t method) {
    if (method == 0) return "stored";
    if (method == 1) return "lz77";
    return "method " + std::to_string(method);
}

// Lets a JSON reader tell "not known" from a real value, as null in place of an empty string.
nlohmann::json OrNull(const std::string& text) { return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text); }

// crc32, method and dictionary are null unless ReadFacts has filled the row, so it has to run
// first. A dictionary of 0 also becomes null. The CRC is inverted here: a stored 0xFFFFFFFF comes
// out as "00000000".
nlohmann::json EntryJson(const Row& e) {
    return {{"name", JsonName(e.name)},
            {"directory", e.IsDirectory()},
            {"size", e.size},
            {"packed", e.packed},
            {"time", JsonTime(e.time)},
            {"localTime", OrNull(LocalTimeText(e.time))},
            {"attributes", e.attributes},
            {"attributeFlags", Attributes(e.attributes)},
            {"encrypted", e.encrypted},
            {"hostSystem", OrNull(e.hostName)},
            {"versionNeeded", Version(e.versionNeeded)},
            {"continuedFromPrevious", e.continuedFromPrevious},
            {"continuesInNext", e.continuesInNext},
            {"crc32", e.factsKnown ? nlohmann::json(Hex(~e.facts.crc32)) : nlohmann::json(nullptr)},
            {"method", e.factsKnown ? nlohmann::json(MethodName(e.facts.method)) : nlohmann::json(nullptr)},
            {"dictionary", e.factsKnown && e.facts.dictionary ? nlohmann::json(e.facts.dictionary) : nlohmann::json(nullptr)},
            {"firstVolume", e.firstVolume},
            {"lastVolume", e.lastVolume}};
}

// Each row's CRC-32, method and dictionary, from the file headers of the
// volume its first part lies in, matched by its place there.
void ReadFacts(std::vector<Row>& rows, uint64_t firstStart) {
    // One list of headers for each volume read, under the same index as in volumesRead, so that
    // Row::firstVolume can address both.
    std::vector<std::vector<FileHeaderFacts>> volumes(g_session.volumesRead.size());
    // Kept apart from the lists because an empty list may also be the result of reading. Without
    // it, such a volume would be read again for each of its rows.
    std::vector<bool> read(volumes.size(), false);
    for (Row& row : rows) {
        size_t v = row.firstVolume;
        if (v >= volumes.size()) continue;
        if (!read[v]) {
            read[v] = true;
            // The first volume's path is already in acehost's own form; the later ones are taken
            // from volumesRead as the plug-in's ANSI names and must be converted before acehost
            // opens them itself.
            std::string path = v == 0 ? g_session.archivePath : AnsiToArgument(g_session.volumesRead[v]);
            // The caller knows where the archive starts only for the first volume, from the
            // plug-in's sfxOffset. For a later one the start is searched for in the file's head.
            uint64_t start = firstStart;
            if (v > 0) {
                std::string head, why;
                VolumeHeader header;
                // If the head cannot be read, header keeps its default values and the start is
                // taken from those; why is not reported.
                if (ReadFileHead(path, 128 * 1024, head, why)) header = FindVolumeHeader(head);
                start = header.start;
            }
            volumes[v] = ReadFileHeaders(path, start);
        }
        // The ordinal counts each entry of the volume, including those the patterns left out, so
        // it matches the header's position. With two headers read, a row at ordinal 2 stays
        // without facts.
        if (row.ordinal < volumes[v].size()) {
            row.facts = volumes[v][row.ordinal];
            row.factsKnown = true;
        }
    }
}

// The head of the listing: name, flags, host, stub and comment.
void PrintDescription(const ArchiveDescription& description, const ArchiveComment& comment) {
    const ArchiveInfo& info = description.info;
    const std::string& hostName = description.hostName;
    const std::string& version = description.version;
    std::printf("Archive: %s\n", Printable(g_session.archivePath).c_str());
    std::string flags;
    // Joins the names of the flags that are set, with a comma only between two of them: "solid,
    // locked".
    auto flag = [&](bool on, const char* what) {
        if (!on) return;
        flags += flags.empty() ? "" : ", ";
        flags += what;
    };
    flag(info.isSolid, "solid");
    flag(info.multiVolume, "multi-volume");
    flag(info.hasComment, "comment");
    flag(info.isLocked, "locked");
    flag(info.hasRecovery, "recovery record");
    flag(info.hasAuthenticity, "authenticity verification");
    std::printf("Flags:   %s\n", flags.empty() ? "none" : flags.c_str());
    // ListVolume fills the version from the first entry, so an empty one means that no entry was
    // read and there is nothing to say about the host.
    if (!version.empty())
        std::printf("Host:    %s, version %s needed to extract\n", hostName.empty() ? "unknown" : hostName.c_str(),
                    version.c_str());
    if (info.sfxOffset > 0) std::printf("Stub:    the archive starts at byte %d (self-extractor)\n", info.sfxOffset);
    if (info.hasComment && !comment.text.empty()) {
        std::printf("Comment:%s\n", comment.cut ? " (cut: the archive's header could not hold it whole)" : "");
        // Prints the comment line by line, each indented by two spaces. "a\n\nb" gives three
        // lines, the middle one blank; a newline at the very end adds no further line.
        size_t start = 0;
        while (start < comment.text.size()) {
            size_t end = comment.text.find('\n', start);
            if (end == std::string::npos) end = comment.text.size();
            std::printf("  %s\n", comment.text.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    std::printf("\n");
}

void PrintTable(const std::vector<Row>& rows, const ArchiveDescription& description, const ArchiveComment& comment,
                const Totals& set) {
    const Counts& totals = set.counts;
    // --quiet drops the description but keeps the table, its totals and the note on a missing
    // volume.
    if (!g_session.options.quiet) PrintDescription(description, comment);
    const char* rule = "-----  ----------  ----------  -------------------  ----\n";
    std::printf("Attr         Size      Packed  Modified             Name\n%s", rule);
    for (const Row& e : rows) {
        std::string time = LocalTimeText(e.time);
        std::string marks;
        if (e.encrypted) marks += " [encrypted]";
        if (e.continuedFromPrevious) marks += " [continued from the previous volume]";
        if (e.continuesInNext) marks += " [continues in the next volume]";
        // -v: the system that wrote the entry and the version it needs.
        if (g_session.options.verbose) {
            marks += " [" + (e.hostName.empty() ? "?" : e.hostName) + ", " + Version(e.versionNeeded);
            // With facts, the mark reads like " [?, 2.0, lz77 1024 KiB, CRC 00000abc]": a
            // dictionary of 1048576 bytes shifted by 10 is 1024 KiB, and "?" stands for an empty
            // host name.
            if (e.factsKnown) {
                marks += ", " + MethodName(e.facts.method);
                if (e.facts.dictionary) marks += " " + std::to_string(e.facts.dictionary >> 10) + " KiB";
                marks += ", CRC " + Hex(~e.facts.crc32);
            }
            marks += "]";
        }
        // Sizes are padded to the heading's columns, and an entry whose time has no local text
        // shows "-". Name and marks come last because their length varies.
        std::printf("%s  %10u  %10llu  %-19s  %s%s\n", Attributes(e.attributes).c_str(), e.size,
                    static_cast<unsigned long long>(e.packed),
                    time.empty() ? "-" : time.c_str(), DisplayName(e.name).c_str(), marks.c_str());
    }
    std::printf("%s", rule);
    std::string summary = CountsText(totals.files, totals.directories);
    std::printf("       %10llu  %10llu                       %s", static_cast<unsigned long long>(totals.size),
                static_cast<unsigned long long>(totals.packed), summary.c_str());
    // The test avoids a division by zero for a listing of directories or empty files alone. 250
    // bytes packed out of 1000 print as 25.0%.
    if (totals.size > 0) std::printf(", packed to %.1f%%", 100.0 * static_cast<double>(totals.packed) / static_cast<double>(totals.size));
    if (set.volumes > 1) std::printf(", in %d volumes", set.volumes);
    std::printf("\n");
    // ListFurtherVolumes sets missingVolume only when it gives a warning, so a set that ended
    // quietly prints nothing here.
    if (!g_session.missingVolume.empty())
        std::printf("The set goes on beyond %s: %s was not found, and the entries from there on are not listed.\n",
                    Printable(g_session.volumeBeforeMissing).c_str(), Printable(g_session.missingVolume).c_str());
}

// One volume's entries: Open with the file's first bytes, GetListItem
// until 0, Close. path is the file for acehost's own read, ansi its name for the plug-in.
bool ListVolume(const PluginModule& plugin, const std::string& path, const std::string& ansi,
                const std::function<void(const ListItem&, const ListItemDetails&)>& onEntry,
                ArchiveDescription& description) {
    ArchiveInfo& info = description.info;
    std::string head, why;
    // While g_session.planning is set, failures are told by the return value alone, without a
    // message.
    if (!ReadFileHead(path, ACE_HEAD_SIZE, head, why)) {
        if (!g_session.planning) ReportFailure("cannot read " + path + ": " + why);
        return false;
    }
    // Remembered to see whether the error count rises during open; if it does, the failure has
    // been told and a second message is left out.
    int errorsBefore = g_session.errors;
    int32_t opened = plugin.open(ansi.c_str(), reinterpret_cast<const uint8_t*>(head.data()), static_cast<int32_t>(head.size()));
    if (opened == 0) {
        // The plug-in reports a file it cannot open, but not one that is no archive.
        if (!g_session.planning && g_session.errors == errorsBefore)
            ReportFailure(ShownPath(ansi) + " is not an ACE archive");
        return false;
    }
    // Both records are reused for each entry and cleared before each call, so a field the plug-in
    // leaves alone cannot carry over from the entry before.
    ListItem item;
    ListItemDetails details;
    for (;;) {
        std::memset(&item, 0, sizeof item);
        std::memset(&details, 0, sizeof details);
        if (!plugin.getListItem(&item, &details)) break;
        // Noted before onEntry decides anything, so it also covers entries the patterns leave out.
        g_session.lastStoredName = item.itemName;
        // The first entry speaks for the whole archive. Version() never returns an empty text, so
        // even a first entry without a host name ends the search, and later entries change
        // nothing.
        if (description.hostName.empty() && description.version.empty()) {
            description.hostName = Printable(AnsiToUtf8(details.hostName));
            description.version = Version(details.versionNeeded);
        }
        onEntry(item, details);
    }
    // The archive's own facts arrive only with close. The caller may use description.info after a
    // true return, but onEntry cannot count on it while entries are still coming.
    std::memset(&info, 0, sizeof info);
    plugin.close(&info);
    return true;
}

// The volumes after the first, as GetNextName names them, each checked by
// its archive header; the count listed. The set ends where no next volume
// is found: quietly when no entry goes on there, with a warning otherwise.
int ListFurtherVolumes(const PluginModule& plugin,
                       const std::function<void(const ListItem&, const ListItemDetails&)>& onEntry, const bool& cut) {
    // Starts from the first volume, which the caller has already listed; that is why the count
    // begins at 1.
    g_session.currentVolume = g_session.archiveAnsi;
    int volumes = 1;
    for (;;) {
        char next[ACE_ARCHIVE_PATH_SIZE] = {}; // the plug-in's archive path, copied out
        plugin.getNextName(next);
        std::string found, wanted, why;
        if (!LocateNextVolume(next, found, wanted, why)) {
            // cut is a reference to the caller's variable, which onEntry changes with each entry.
            // A copy would still tell how the first volume ended after the third was listed.
            if (!cut && why.empty()) return volumes;
            ReportWarning((why.empty() ? "next volume " + Printable(wanted) + " not found" : why) +
                          "; the listing ends at " + ShownPath(g_session.currentVolume) +
                          (cut ? ", and its last entry goes on there" : ""));
            // Both names are kept for PrintTable, which repeats under the totals where the listing
            // stopped.
            g_session.volumeBeforeMissing = PathOfPluginName(g_session.currentVolume);
            g_session.missingVolume = wanted;
            return volumes;
        }
        // Comes before ListVolume because RunList's onEntry works out an entry's volume from the
        // length of g_session.volumesRead.
        EnterVolume(found);
        // A new one for each volume, dropped afterwards: the description that gets shown remains
        // the first volume's.
        ArchiveDescription description;
        // A volume that cannot be listed ends the set and is not counted; the rows gathered so far
        // stay.
        if (!ListVolume(plugin, PathOfPluginName(found), found, onEntry, description)) return volumes;
        ++volumes;
    }
}

} // namespace

// No patterns means every entry; otherwise one match is enough. The name is converted first
// because the patterns are kept in acehost's own form and not in ANSI.
bool SelectedByPatterns(const std::string& ansiName) {
    if (g_session.patterns.empty()) return true;
    std::string name = AnsiToUtf8(ansiName);
    for (const std::string& pattern : g_session.patterns)
        if (PatternSelects(pattern, name)) return true;
    return false;
}

// Lists the first volume only; RunList follows the set from there. A false return has been
// reported already, unless the session is planning.
bool ListArchive(const PluginModule& plugin,
                 const std::function<void(const ListItem&, const ListItemDetails&)>& onEntry,
                 ArchiveDescription& description) {
    // Not the name as given: after -C it would be taken from the wrong directory.
    return ListVolume(plugin, g_session.archivePath, g_session.archiveAnsi, onEntry, description);
}

// Call it after the listing, when volumesRead is complete and close has filled info. A null
// comment means the archive has none, while an empty string means it has one without text. Host
// and version are null when no entry was read.
nlohmann::json ArchiveJson(const ArchiveDescription& description, const ArchiveComment& comment) {
    const ArchiveInfo& info = description.info;
    nlohmann::json volumes = nlohmann::json::array();
    for (const std::string& volume : g_session.volumesRead) volumes.push_back(volume);
    return {{"path", g_session.archivePath},
            {"volumes", volumes},
            {"sfxOffset", int32_t{info.sfxOffset}}, // a copy: the record is packed
            {"solid", info.isSolid != 0},
            {"multiVolume", info.multiVolume != 0},
            {"locked", info.isLocked != 0},
            {"recoveryRecord", info.hasRecovery != 0},
            {"authenticity", info.hasAuthenticity != 0},
            {"hostSystem", OrNull(description.hostName)},
            {"versionNeeded", OrNull(description.version)},
            {"comment", info.hasComment ? nlohmann::json(comment.text) : nlohmann::json(nullptr)},
            {"commentCut", comment.cut}};
}

// Directories are named only when there are some: 1 and 0 give "1 file", 2 and 1 give "2 files, 1
// directory".
std::string CountsText(uint64_t files, uint64_t directories) {
    std::string text = std::to_string(files) + (files == 1 ? " file" : " files");
    if (directories > 0) text += ", " + std::to_string(directories) + (directories == 1 ? " directory" : " directories");
    return text;
}

int RunList(const PluginModule& plugin) {
    std::vector<Row> rows;
    // Shares the session's counts, so the sums made by onEntry reach whatever reads
    // g_session.counts later.
    Totals totals{g_session.counts};
    bool cut = false; // the last entry listed goes on in the next volume
    size_t volume = 0, ordinal = 0; // of the item within the volume being listed
    // Called for each entry of each volume. It captures by reference, so the std::function copies
    // made for ListArchive and ListFurtherVolumes all work on the same rows, totals and cut.
    auto onEntry = [&](const ListItem& item, const ListItemDetails& details) {
        // Set before the patterns are asked: whether the set must go on depends on the last entry
        // stored, selected or not.
        cut = details.continuesInNext != 0;
        size_t listedIn = g_session.volumesRead.empty() ? 0 : g_session.volumesRead.size() - 1;
        // A new volume has been entered, so the places start again from 0, as ReadFacts expects.
        if (listedIn != volume) {
            volume = listedIn;
            ordinal = 0;
        }
        // Counted before the pattern test; counting only selected entries would pair rows with the
        // wrong file headers.
        size_t place = ordinal++;
        if (!SelectedByPatterns(item.itemName)) return;
        // An entry continued from the volume before is the same row.
        if (details.continuedFromPrevious && !rows.empty() && rows.back().continuesInNext &&
            rows.back().name == item.itemName) {
            // Only the packed size grows. Parts of 700 and 300 bytes give one row with 1000
            // packed, while the size and the number of files were counted with the first part.
            rows.back().packed += item.itemPackedSize;
            // Taken from the newest part, so that a third part can join the same row and the mark
            // disappears once the entry is complete.
            rows.back().continuesInNext = details.continuesInNext != 0;
            rows.back().lastVolume = volume;
            totals.counts.packed += item.itemPackedSize;
            return;
        }
        // The values follow the order of Row's fields. The two time halves form one 64-bit number:
        // high 1 and low 0 give 4294967296. First and last volume start out the same.
        rows.push_back({item.itemName, item.itemSize, item.itemPackedSize, item.itemAttributes,
                        (uint64_t{item.itemTimeHigh} << 32) | item.itemTimeLow, details.encrypted != 0,
                        details.continuedFromPrevious != 0, details.continuesInNext != 0,
                        Printable(AnsiToUtf8(details.hostName)), details.versionNeeded, volume, volume, place,
                        FileHeaderFacts{}, false});
        // The conditional picks one of the two counters itself, so exactly one of them goes up.
        ++(rows.back().IsDirectory() ? totals.counts.directories : totals.counts.files);
        totals.counts.size += item.itemSize;
        totals.counts.packed += item.itemPackedSize;
    };
    ArchiveDescription description;
    if (!ListArchive(plugin, onEntry, description)) return ExitStatus();
    // info.multiVolume is known only now, after the first volume was closed. With --one-volume the
    // count stays 1.
    if (description.info.multiVolume && !g_session.options.oneVolume)
        totals.volumes = ListFurtherVolumes(plugin, onEntry, cut);

    ArchiveComment comment = ReadArchiveComment(plugin, description.info);
    const Options& options = g_session.options;
    // Reads the volumes' files once more, so it is done only for output that shows the facts, and
    // after all rows and volumes are known.
    if (options.json || options.verbose) ReadFacts(rows, static_cast<uint64_t>(description.info.sfxOffset));
    if (options.json) {
        // The entries go out first and the archive's own object after them.
        for (const Row& row : rows) JsonEntry(EntryJson(row));
        JsonArchive(ArchiveJson(description, comment));
    } else if (options.namesOnly) {
        for (const Row& row : rows) std::printf("%s\n", DisplayName(row.name).c_str());
    } else {
        PrintTable(rows, description, comment, totals);
    }
    // Comes before ExitStatus is asked, so that the warning can count towards the status returned.
    if (!g_session.patterns.empty() && rows.empty()) ReportWarning("no entry matches the patterns given");
    return ExitStatus();
}

} // namespace acehost
