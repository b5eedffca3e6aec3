// acehost test and acehost extract: one Extract call with the patterns as
// the request's items.
#include "commands.h"
#include "pattern.h"
#include "progress.h"
#include "report.h"
#include "session.h"
#include "system.h"
#include "text.h"

#include <cstdio>
#include <cstring>

namespace acehost {
namespace {

// The plug-in's archive path holds 512 bytes with the terminator.
constexpr size_t kArchivePathSize = 512;

// The bar's totals from a listing of the first volume: the entries the
// plug-in will begin (files; directories too when testing) and their bytes.
void Plan(const PluginModule& plugin, bool testOnly) {
    std::vector<ListedEntry> entries;
    ArchiveInfo info;
    bool multiVolume = false;
    g_session.planning = true;
    bool listed = ListArchive(plugin, entries, info, multiVolume);
    g_session.planning = false;
    if (!listed) return;
    uint64_t count = 0, bytes = 0;
    for (const ListedEntry& e : entries) {
        bool selected = g_session.patternsAnsi.empty();
        for (const std::string& pattern : g_session.patternsAnsi) selected |= PatternSelects(pattern, e.item.itemName);
        if (!selected || e.details.continuedFromPrevious) continue;
        if (!testOnly && (e.item.itemAttributes & 0x10)) continue;
        ++count;
        bytes += e.item.itemSize;
    }
    PlanProgress(count, bytes);
}

// Entries that came through whole; failed and stopped ones are in the messages.
struct Whole {
    size_t entries = 0;
    uint64_t bytes = 0;
};
Whole CountWhole() {
    Whole whole;
    for (const EntryOutcome& e : g_session.entries) {
        if (e.failed || e.stopped) continue;
        ++whole.entries;
        whole.bytes += e.bytes;
    }
    return whole;
}

void PrintJson(bool testOnly) {
    std::printf("{\"archive\":%s,\"command\":\"%s\",\"entries\":[", JsonString(AnsiToUtf8(g_session.archiveAnsi)).c_str(),
                testOnly ? "test" : "extract");
    const char* comma = "";
    for (const EntryOutcome& e : g_session.entries) {
        const char* status = e.failed ? "failed" : e.stopped ? "stopped" : "ok";
        std::printf("%s\n{\"name\":%s,\"bytes\":%llu,\"status\":\"%s\"", comma, JsonString(AnsiToUtf8(e.name)).c_str(),
                    static_cast<unsigned long long>(e.bytes), status);
        if (e.failed) std::printf(",\"problem\":%s", JsonString(e.problem).c_str());
        std::printf("}");
        comma = ",";
    }
    std::printf("],\n\"messages\":[");
    comma = "";
    for (const Message& m : g_session.messages) {
        std::printf("%s\n{\"level\":\"%s\",\"code\":%d,\"text\":%s}", comma, m.error ? "error" : "warning", m.code,
                    JsonString(m.text).c_str());
        comma = ",";
    }
    Whole whole = CountWhole();
    std::printf("],\n\"files\":%zu,\"bytes\":%llu,\"errors\":%d,\"warnings\":%d,\"interrupted\":%s,\"status\":%d}\n",
                whole.entries, static_cast<unsigned long long>(whole.bytes), g_session.errors, g_session.warnings, Interrupted() ? "true" : "false",
                ExitStatus());
}

void PrintSummary(bool testOnly) {
    Whole whole = CountWhole();
    size_t files = whole.entries;
    uint64_t bytes = whole.bytes;
    std::printf("%s %zu %s, %llu bytes", testOnly ? "Tested" : "Extracted", files, files == 1 ? "entry" : "entries",
                static_cast<unsigned long long>(bytes));
    std::string problems;
    auto add = [&](int count, const char* one, const char* many) {
        if (count == 0) return;
        problems += problems.empty() ? "; " : ", ";
        problems += count == 1 ? std::string("1 ") + one : std::to_string(count) + " " + many;
    };
    add(g_session.errors, "error", "errors");
    add(g_session.warnings, "warning", "warnings");
    if (Interrupted()) problems += problems.empty() ? "; interrupted" : ", interrupted";
    if (problems.empty()) std::printf(testOnly ? ": all OK.\n" : ".\n");
    else std::printf("%s.\n", problems.c_str());
}

} // namespace

int RunExtract(const PluginModule& plugin, bool testOnly) {
    if (g_session.archiveAnsi.size() >= kArchivePathSize) {
        ReportFailure("the archive's name is longer than the plug-in takes (511 bytes)");
        return ExitStatus();
    }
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
    plugin.extract(&request);
    FinishEntry();
    ClearProgressLine();

    for (size_t i = 0; i < items.size(); ++i)
        if (!g_session.patternUsed[i] && !Interrupted() && !g_session.quit)
            ReportWarning("no entry matches " + DisplayName(g_session.patternsAnsi[i]));
    if (Interrupted()) ReportInterrupted();
    else if (g_session.quit) ReportWarning("stopped at the user's request");

    if (g_session.options.json) PrintJson(testOnly);
    else PrintSummary(testOnly);
    return ExitStatus();
}

} // namespace acehost
