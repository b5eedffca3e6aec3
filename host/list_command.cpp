// acehost list: the archive's description, its comment and a table of its entries.
#include "commands.h"
#include "pattern.h"
#include "report.h"
#include "services.h"
#include "session.h"
#include "system.h"
#include "text.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace acehost {
namespace {

// As far as the plug-in's archive search looks for the archive header.
constexpr size_t kHeadLimit = 128 * 1024;
// The plug-in's archive path, which GetNextName copies out.
constexpr size_t kPathSize = 512;

// What the table shows of one entry; the plug-in's records are 1.5 KiB.
struct Row {
    std::string name; // ANSI
    uint32_t size;
    uint64_t packed; // in all the volumes listed
    uint32_t attributes;
    uint64_t time; // FILETIME, UTC
    bool encrypted, continuedFromPrevious, continuesInNext;

    bool IsDirectory() const { return (attributes & 0x10) != 0; }
};

std::string Attributes(uint32_t attributes) {
    std::string text = ".....";
    if (attributes & 0x10) text[0] = 'D';
    if (attributes & 0x01) text[1] = 'R';
    if (attributes & 0x02) text[2] = 'H';
    if (attributes & 0x04) text[3] = 'S';
    if (attributes & 0x20) text[4] = 'A';
    return text;
}

std::string Version(int32_t packed) { return std::to_string(packed >> 8) + "." + std::to_string(packed & 0xFF); }

struct Totals {
    uint64_t files = 0, directories = 0, size = 0, packed = 0;
    int volumes = 1; // listed
};

const char* YesNo(bool value) { return value ? "true" : "false"; }

void PrintJson(const std::vector<Row>& rows, const ArchiveInfo& info, const std::string& comment,
               const std::string& hostName, const std::string& version, const Totals& totals) {
    std::printf("{\"archive\":%s,\"sfxOffset\":%d,\"solid\":%s,\"multiVolume\":%s,\"hasComment\":%s,"
                "\"locked\":%s,\"recovery\":%s,\"authenticity\":%s,\"hostSystem\":%s,\"versionNeeded\":%s,",
                JsonString(AnsiToUtf8(g_session.archiveAnsi)).c_str(), info.sfxOffset, YesNo(info.isSolid),
                YesNo(info.multiVolume), YesNo(info.hasComment), YesNo(info.isLocked), YesNo(info.hasRecovery),
                YesNo(info.hasAuthenticity), hostName.empty() ? "null" : JsonString(hostName).c_str(),
                version.empty() ? "null" : JsonString(version).c_str());
    std::printf("\"comment\":%s,\"entries\":[", info.hasComment ? JsonString(comment).c_str() : "null");
    const char* comma = "";
    for (const Row& e : rows) {
        std::string time = LocalTimeText(e.time);
        std::printf("%s\n{\"name\":%s,\"size\":%u,\"packed\":%llu,\"attributes\":%u,\"directory\":%s,\"time\":%s,"
                    "\"encrypted\":%s,\"continuedFromPrevious\":%s,\"continuesInNext\":%s}",
                    comma, JsonString(AnsiToUtf8(e.name)).c_str(), e.size, static_cast<unsigned long long>(e.packed),
                    e.attributes,
                    YesNo(e.IsDirectory()), time.empty() ? "null" : JsonString(time).c_str(), YesNo(e.encrypted),
                    YesNo(e.continuedFromPrevious), YesNo(e.continuesInNext));
        comma = ",";
    }
    std::printf("],\n\"volumes\":%d,\"missingVolume\":%s,", totals.volumes,
                g_session.missingVolume.empty() ? "null" : JsonString(AnsiToUtf8(g_session.missingVolume)).c_str());
    std::printf("\"files\":%llu,\"directories\":%llu,\"size\":%llu,\"packed\":%llu,\"errors\":%d}\n",
                static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.directories),
                static_cast<unsigned long long>(totals.size), static_cast<unsigned long long>(totals.packed),
                g_session.errors);
}

void PrintTable(const std::vector<Row>& rows, const ArchiveInfo& info, const std::string& comment,
                const std::string& hostName, const std::string& version, const Totals& totals) {
    std::printf("Archive: %s\n", DisplayName(g_session.archiveAnsi).c_str());
    std::string flags;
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
    if (!version.empty())
        std::printf("Host:    %s, version %s needed to extract\n", hostName.empty() ? "unknown" : hostName.c_str(),
                    version.c_str());
    if (info.sfxOffset > 0) std::printf("Stub:    the archive starts at byte %d (self-extractor)\n", info.sfxOffset);
    if (info.hasComment && !comment.empty()) {
        std::printf("Comment:\n");
        size_t start = 0;
        while (start < comment.size()) {
            size_t end = comment.find('\n', start);
            if (end == std::string::npos) end = comment.size();
            std::printf("  %s\n", comment.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    const char* rule = "-----  ----------  ----------  -------------------  ----\n";
    std::printf("\nAttr         Size      Packed  Modified             Name\n%s", rule);
    for (const Row& e : rows) {
        std::string time = LocalTimeText(e.time);
        std::string marks;
        if (e.encrypted) marks += " [encrypted]";
        if (e.continuedFromPrevious) marks += " [continued from the previous volume]";
        if (e.continuesInNext) marks += " [continues in the next volume]";
        std::printf("%s  %10u  %10llu  %-19s  %s%s\n", Attributes(e.attributes).c_str(), e.size,
                    static_cast<unsigned long long>(e.packed),
                    time.empty() ? "-" : time.c_str(), DisplayName(e.name).c_str(), marks.c_str());
    }
    std::printf("%s", rule);
    std::string summary = std::to_string(totals.files) + (totals.files == 1 ? " file" : " files");
    if (totals.directories > 0)
        summary += ", " + std::to_string(totals.directories) + (totals.directories == 1 ? " directory" : " directories");
    std::printf("       %10llu  %10llu                       %s", static_cast<unsigned long long>(totals.size),
                static_cast<unsigned long long>(totals.packed), summary.c_str());
    if (totals.size > 0) std::printf(", packed to %.1f%%", 100.0 * static_cast<double>(totals.packed) / static_cast<double>(totals.size));
    if (totals.volumes > 1) std::printf(", in %d volumes", totals.volumes);
    std::printf("\n");
    if (!g_session.missingVolume.empty())
        std::printf("The set goes on beyond %s: %s was not found, and the entries from there on are not listed.\n",
                    DisplayName(g_session.volumeBeforeMissing).c_str(), DisplayName(g_session.missingVolume).c_str());
}

// One volume's entries: Open with the file's first bytes, GetListItem
// until 0, Close. path is the file for acehost's own read, ansi its name for the plug-in.
bool ListVolume(const PluginModule& plugin, const std::string& path, const std::string& ansi,
                const std::function<void(const ListItem&, const ListItemDetails&)>& onEntry, ArchiveInfo& info) {
    std::string head, why;
    if (!ReadFileHead(path, kHeadLimit, head, why)) {
        if (!g_session.planning) ReportFailure("cannot read " + path + ": " + why);
        return false;
    }
    int errorsBefore = g_session.errors;
    int32_t opened = plugin.open(ansi.c_str(), reinterpret_cast<const uint8_t*>(head.data()), static_cast<int32_t>(head.size()));
    if (opened == 0) {
        // The plug-in reports a file it cannot open, but not one that is no archive.
        if (!g_session.planning && g_session.errors == errorsBefore)
            ReportFailure(DisplayName(ansi) + " is not an ACE archive");
        return false;
    }
    ListItem item;
    ListItemDetails details;
    for (;;) {
        std::memset(&item, 0, sizeof item);
        std::memset(&details, 0, sizeof details);
        if (!plugin.getListItem(&item, &details)) break;
        g_session.lastStoredName = item.itemName;
        onEntry(item, details);
    }
    std::memset(&info, 0, sizeof info);
    plugin.close(&info);
    return true;
}

// The volumes after the first, as GetNextName names them, each checked by
// its archive header; the count listed. The set ends where no next volume
// is found: quietly when no entry goes on there, with a warning otherwise.
int ListFurtherVolumes(const PluginModule& plugin,
                       const std::function<void(const ListItem&, const ListItemDetails&)>& onEntry, const bool& cut) {
    g_session.currentVolume = g_session.archiveAnsi;
    int volumes = 1;
    for (;;) {
        char next[kPathSize] = {};
        plugin.getNextName(next);
        std::string found, why;
        if (!LocateNextVolume(next, found, why)) {
            if (!cut && why.empty()) return volumes;
            ReportWarning((why.empty() ? "next volume " + DisplayName(next) + " not found" : why) +
                          "; the listing ends at " + DisplayName(g_session.currentVolume) +
                          (cut ? ", and its last entry goes on there" : ""));
            g_session.volumeBeforeMissing = g_session.currentVolume;
            g_session.missingVolume = next;
            return volumes;
        }
        EnterVolume(found);
        ArchiveInfo info;
        if (!ListVolume(plugin, AnsiToArgument(found), found, onEntry, info)) return volumes;
        ++volumes;
    }
}

} // namespace

bool SelectedByPatterns(const std::string& ansiName) {
    if (g_session.patternsAnsi.empty()) return true;
    for (const std::string& pattern : g_session.patternsAnsi)
        if (PatternSelects(pattern, ansiName)) return true;
    return false;
}

bool ListArchive(const PluginModule& plugin,
                 const std::function<void(const ListItem&, const ListItemDetails&)>& onEntry, ArchiveInfo& info) {
    // Not the name as given: after -C it would be taken from the wrong directory.
    return ListVolume(plugin, g_session.archivePath, g_session.archiveAnsi, onEntry, info);
}

int RunList(const PluginModule& plugin) {
    // The host system and the version are the archive's, repeated in every item.
    std::string hostName, version;
    std::vector<Row> rows;
    Totals totals;
    bool cut = false; // the last entry listed goes on in the next volume
    auto onEntry = [&](const ListItem& item, const ListItemDetails& details) {
        if (hostName.empty() && version.empty()) {
            hostName = Printable(AnsiToUtf8(details.hostName));
            version = Version(details.versionNeeded);
        }
        cut = details.continuesInNext != 0;
        if (!SelectedByPatterns(item.itemName)) return;
        // An entry continued from the volume before is the same row.
        if (details.continuedFromPrevious && !rows.empty() && rows.back().continuesInNext &&
            rows.back().name == item.itemName) {
            rows.back().packed += item.itemPackedSize;
            rows.back().continuesInNext = details.continuesInNext != 0;
            totals.packed += item.itemPackedSize;
            return;
        }
        rows.push_back({item.itemName, item.itemSize, item.itemPackedSize, item.itemAttributes,
                        (uint64_t{item.itemTimeHigh} << 32) | item.itemTimeLow, details.encrypted != 0,
                        details.continuedFromPrevious != 0, details.continuesInNext != 0});
        ++(rows.back().IsDirectory() ? totals.directories : totals.files);
        totals.size += item.itemSize;
        totals.packed += item.itemPackedSize;
    };
    ArchiveInfo info;
    if (!ListArchive(plugin, onEntry, info)) return ExitStatus();
    if (info.multiVolume && !g_session.options.oneVolume) totals.volumes = ListFurtherVolumes(plugin, onEntry, cut);

    std::string comment = info.hasComment ? ArchiveComment(plugin) : std::string();
    if (g_session.options.json) PrintJson(rows, info, comment, hostName, version, totals);
    else PrintTable(rows, info, comment, hostName, version, totals);
    if (!g_session.patternsAnsi.empty() && rows.empty()) ReportWarning("no entry matches the patterns given");
    return ExitStatus();
}

} // namespace acehost
