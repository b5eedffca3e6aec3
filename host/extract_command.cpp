// acehost test and acehost extract: one Extract call with the patterns as
// the request's items.
#include "commands.h"
#include "progress.h"
#include "report.h"
#include "session.h"
#include "system.h"
#include "text.h"

#include <cstdio>
#include <cstring>

namespace acehost {
namespace {

// The bar's totals from a listing of the first volume: the entries the
// plug-in will begin (files; directories too when testing) and their bytes.
void Plan(const PluginModule& plugin, bool testOnly) {
    uint64_t count = 0, bytes = 0;
    auto onEntry = [&](const ListItem& item, const ListItemDetails& details) {
        if (!SelectedByPatterns(item.itemName) || details.continuedFromPrevious) return;
        if (!testOnly && (item.itemAttributes & 0x10)) return;
        ++count;
        bytes += item.itemSize;
    };
    ArchiveInfo info;
    g_session.planning = true;
    bool listed = ListArchive(plugin, onEntry, info);
    g_session.planning = false;
    if (listed) PlanProgress(count, bytes);
}

// --json: the entries are written as they finish (progress.cpp), between this head and tail.
void PrintJsonHead(bool testOnly) {
    std::printf("{\"archive\":%s,\"command\":\"%s\",\"entries\":[", JsonString(AnsiToUtf8(g_session.archiveAnsi)).c_str(),
                testOnly ? "test" : "extract");
}

void PrintJsonTail() {
    std::printf("],\n\"messages\":[");
    const char* comma = "";
    for (const Message& m : g_session.messages) {
        std::printf("%s\n{\"level\":\"%s\",\"code\":%d,\"text\":%s}", comma, m.level == MessageLevel::Error ? "error" : m.level == MessageLevel::Warning ? "warning" : "note", m.code,
                    JsonString(m.text).c_str());
        comma = ",";
    }
    std::printf("],\n\"missingVolume\":%s", g_session.missingVolume.empty() ? "null" : JsonString(AnsiToUtf8(g_session.missingVolume)).c_str());
    std::printf(",\"files\":%llu,\"bytes\":%llu,\"errors\":%d,\"warnings\":%d,\"interrupted\":%s,\"status\":%d}\n",
                static_cast<unsigned long long>(g_session.entriesWhole), static_cast<unsigned long long>(g_session.bytesWhole),
                g_session.errors, g_session.warnings, Interrupted() ? "true" : "false", ExitStatus());
}

void PrintSummary(bool testOnly) {
    // Entries that came through whole; failed and stopped ones are in the messages.
    uint64_t files = g_session.entriesWhole;
    std::printf("%s %llu %s, %llu bytes", testOnly ? "Tested" : "Extracted", static_cast<unsigned long long>(files),
                files == 1 ? "entry" : "entries", static_cast<unsigned long long>(g_session.bytesWhole));
    std::string problems;
    auto add = [&](int count, const char* one, const char* many) {
        if (count == 0) return;
        problems += problems.empty() ? "; " : ", ";
        problems += count == 1 ? std::string("1 ") + one : std::to_string(count) + " " + many;
    };
    add(g_session.errors, "error", "errors");
    add(g_session.warnings, "warning", "warnings");
    if (g_session.entriesSkipped > 0)
        problems += (problems.empty() ? "; " : ", ") + std::to_string(g_session.entriesSkipped) + " skipped (existing)";
    if (Interrupted()) problems += problems.empty() ? "; interrupted" : ", interrupted";
    if (problems.empty()) std::printf(testOnly ? ": all OK.\n" : ".\n");
    else std::printf("%s.\n", problems.c_str());
    if (!g_session.missingVolume.empty())
        std::printf("The set goes on beyond %s: %s was not read, nor anything after it.\n",
                    DisplayName(g_session.volumeBeforeMissing).c_str(), DisplayName(g_session.missingVolume).c_str());
}

} // namespace

int RunExtract(const PluginModule& plugin, bool testOnly) {
    // Each pattern is one item. The directory attribute makes the plug-in
    // walk the whole volume: a pattern here may select many entries, so the
    // plug-in's early stop after itemCount plain names does not apply.
    std::vector<ListItem> items(g_session.patternsAnsi.size());
    for (size_t i = 0; i < items.size(); ++i) {
        std::memset(&items[i], 0, sizeof items[i]);
        std::strncpy(items[i].itemName, g_session.patternsAnsi[i].c_str(), ACE_ITEM_NAME_SIZE - 1);
        items[i].itemAttributes = 0x10;
    }
    g_session.patternUsed.assign(items.size(), false);

    if (g_session.interactive) Plan(plugin, testOnly);

    ExtractRequest request;
    std::memset(&request, 0, sizeof request);
    std::memcpy(request.archiveName, g_session.archiveAnsi.c_str(), g_session.archiveAnsi.size() + 1);
    request.items = items.empty() ? nullptr : items.data();
    request.itemCount = static_cast<int32_t>(items.size());
    request.keepPaths = g_session.options.flat ? 0 : 1;
    request.testOnly = testOnly ? 1 : 0;
    g_session.currentVolume = g_session.archiveAnsi;
    if (g_session.options.json) PrintJsonHead(testOnly);
    plugin.extract(&request);
    FinishEntry();
    ClearProgressLine();

    for (size_t i = 0; i < items.size(); ++i)
        if (!g_session.patternUsed[i] && !Interrupted() && !g_session.quit)
            ReportWarning("no entry matches " + DisplayName(g_session.patternsAnsi[i]));
    if (Interrupted()) ReportInterrupted();
    else if (g_session.quit) ReportNote("stopped at the user's request");

    if (g_session.options.json) PrintJsonTail();
    else PrintSummary(testOnly);
    return ExitStatus();
}

} // namespace acehost
