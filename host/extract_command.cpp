// acehost test and acehost extract: one Extract call with the patterns as
// the request's items.
#include "commands.h"
#include "json_output.h"
#include "progress.h"
#include "report.h"
#include "services.h"
#include "session.h"
#include "system.h"
#include "text.h"

#include <cstdio>
#include <cstring>

namespace acehost {
namespace {

// The listing before the Extract call: the bar's totals (the entries the
// plug-in will begin: files, directories too when testing, and their
// bytes), the selected directories, and the archive's description.
bool Plan(const PluginModule& plugin, bool testOnly, ArchiveDescription& description) {
    uint64_t count = 0, bytes = 0;
    auto onEntry = [&](const ListItem& item, const ListItemDetails& details) {
        if (!SelectedByPatterns(item.itemName) || details.continuedFromPrevious) return;
        bool directory = (item.itemAttributes & ACE_ATTRIBUTE_DIRECTORY) != 0;
        if (directory) g_session.directories[item.itemName].time = (uint64_t{item.itemTimeHigh} << 32) | item.itemTimeLow;
        if (!testOnly && directory) return;
        ++count;
        bytes += item.itemSize;
    };
    g_session.planning = true;
    bool listed = ListArchive(plugin, onEntry, description);
    g_session.planning = false;
    if (listed) PlanProgress(count, bytes);
    return listed;
}

// The directory entries extract made get their stored time now: writing
// the files into them changed it (bsdtar and 7z do the same at the end).
// One whose entry failed has had its row; a link in its place is not
// made by the extraction, and its time is not set through it.
void FinishDirectories() {
    for (const auto& [name, directory] : g_session.directories) {
        if (!directory.announced || directory.failed) continue;
        bool made = IsDirectoryAnsi(name);
        if (made && directory.time != 0) SetDirectoryTime(name, directory.time);
        FinishDirectory(name, made);
    }
}

void PrintSummary(bool testOnly) {
    const Counts& counts = g_session.counts;
    std::printf("%s %s, %llu bytes", testOnly ? "Tested" : "Extracted", CountsText(counts.files, counts.directories).c_str(),
                static_cast<unsigned long long>(counts.size));
    std::string problems;
    auto add = [&](uint64_t count, const std::string& one, const std::string& many) {
        if (count == 0) return;
        problems += problems.empty() ? "; " : ", ";
        problems += count == 1 ? "1 " + one : std::to_string(count) + " " + many;
    };
    add(counts.failed, "failed", "failed");
    add(counts.skipped, "skipped (existing)", "skipped (existing)");
    add(static_cast<uint64_t>(g_session.errors), "error", "errors");
    add(static_cast<uint64_t>(g_session.warnings), "warning", "warnings");
    if (Interrupted()) problems += problems.empty() ? "; interrupted" : ", interrupted";
    else if (g_session.quit) problems += problems.empty() ? "; stopped" : ", stopped";
    bool clean = problems.empty();
    std::printf("%s%s\n", problems.c_str(), clean && testOnly ? ": all OK." : ".");
    if (!g_session.missingVolume.empty())
        std::printf("The set goes on beyond %s: %s was not read, nor anything after it.\n",
                    Printable(g_session.volumeBeforeMissing).c_str(), Printable(g_session.missingVolume).c_str());
}

} // namespace

int RunExtract(const PluginModule& plugin, bool testOnly) {
    // Each pattern is one item. The directory attribute makes the plug-in
    // walk the whole volume: a pattern here may select many entries, so the
    // plug-in's early stop after itemCount plain names does not apply.
    std::vector<ListItem> items(g_session.patterns.size());
    for (size_t i = 0; i < items.size(); ++i) {
        std::memset(&items[i], 0, sizeof items[i]);
        // SelectEntry matches the patterns themselves; the name is the
        // pattern's where the code page has it.
        std::string ansi;
        if (!ArgumentToAnsi(g_session.patterns[i], ansi)) ansi = "*";
        std::strncpy(items[i].itemName, ansi.c_str(), ACE_ITEM_NAME_SIZE - 1);
        items[i].itemAttributes = ACE_ATTRIBUTE_DIRECTORY;
    }
    g_session.patternUsed.assign(items.size(), false);

    ArchiveDescription description;
    bool planned = Plan(plugin, testOnly, description);

    ExtractRequest request;
    std::memset(&request, 0, sizeof request);
    std::memcpy(request.archiveName, g_session.archiveAnsi.c_str(), g_session.archiveAnsi.size() + 1);
    request.items = items.empty() ? nullptr : items.data();
    request.itemCount = static_cast<int32_t>(items.size());
    request.keepPaths = g_session.options.flat ? 0 : 1;
    request.testOnly = testOnly ? 1 : 0;
    g_session.currentVolume = g_session.archiveAnsi;
    plugin.extract(&request);
    FinishEntry();
    if (!testOnly) FinishDirectories();
    ClearProgressLine();

    for (size_t i = 0; i < items.size(); ++i)
        if (!g_session.patternUsed[i] && !Interrupted() && !g_session.quit)
            ReportWarning("no entry matches " + Printable(g_session.patterns[i]));
    ReportEntriesLeft();
    if (Interrupted()) ReportInterrupted();
    else if (g_session.quit) ReportNote("stopped at the user's request");

    if (g_session.options.json) {
        if (planned) JsonArchive(ArchiveJson(description, ReadArchiveComment(plugin, description.info)));
    } else if (!g_session.options.quiet && !g_session.options.toStdout) {
        PrintSummary(testOnly);
    }
    return ExitStatus();
}

} // namespace acehost
