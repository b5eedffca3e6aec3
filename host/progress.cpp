#include "progress.h"

#include "json_output.h"
#include "rename_output.h"
#include "report.h"
#include "row_output.h"
#include "session.h"
#include "stdout_output.h"
#include "system.h"
#include "text.h"

#include "platform/platform.h"

#include <chrono>
#include <cstdio>

namespace acehost {
namespace {

// The bar's own state; the entry being read and the counts live in g_session.
struct ProgressLine {
    uint64_t plannedEntries = 0;
    uint64_t plannedBytes = 0;
    uint64_t finishedBytes = 0; // of the entries before the current one (modes 0 and 1)
    bool shown = false;         // the line is on the screen now
    bool started = false;
    std::chrono::steady_clock::time_point start; // the first draw: the rate counts from here
    std::chrono::steady_clock::time_point lastDraw;
};
ProgressLine g_line;

std::string Amount(uint64_t bytes) {
    char text[32];
    if (bytes < 10 * 1024) std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    else if (bytes < 10ull * 1024 * 1024) std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    else if (bytes < 10ull * 1024 * 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
    else std::snprintf(text, sizeof text, "%.1f GiB", bytes / 1073741824.0);
    return text;
}

// The rate since the start, and the time left at that rate when the work
// ahead is known: "1.2 MiB/s, 0:03 left". Empty in the first second.
std::string RateAndTimeLeft(uint64_t bytes, std::chrono::steady_clock::time_point now) {
    double seconds = std::chrono::duration<double>(now - g_line.start).count();
    if (seconds < 1.0 || bytes == 0) return {};
    double rate = static_cast<double>(bytes) / seconds;
    std::string text = Amount(static_cast<uint64_t>(rate)) + "/s";
    if (g_line.plannedBytes > bytes) {
        uint64_t left = static_cast<uint64_t>(static_cast<double>(g_line.plannedBytes - bytes) / rate + 0.5);
        char eta[32];
        if (left >= 3600)
            std::snprintf(eta, sizeof eta, ", %llu:%02llu:%02llu left", static_cast<unsigned long long>(left / 3600),
                          static_cast<unsigned long long>(left / 60 % 60), static_cast<unsigned long long>(left % 60));
        else
            std::snprintf(eta, sizeof eta, ", %llu:%02llu left", static_cast<unsigned long long>(left / 60),
                          static_cast<unsigned long long>(left % 60));
        text += eta;
    }
    return text;
}

// Cuts a UTF-8 text to at most width characters, keeping its end.
std::string KeepEnd(const std::string& text, int width) {
    if (width <= 0) return {};
    int count = 0;
    for (char c : text) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    if (count <= width) return text;
    size_t at = 0;
    for (int skip = count - width + 1; at < text.size(); ++at)
        if ((static_cast<uint8_t>(text[at]) & 0xC0) != 0x80 && skip-- == 0) break;
    return "…" + text.substr(at);
}

void Draw(bool force) {
    auto now = std::chrono::steady_clock::now();
    if (!force && g_line.shown && now - g_line.lastDraw < std::chrono::milliseconds(100)) return;
    g_line.lastDraw = now;
    if (!g_line.started) {
        g_line.started = true;
        g_line.start = now;
    }
    const EntryOutcome& entry = g_session.entry;
    uint64_t bytes = g_line.finishedBytes + (g_session.entryOpen ? entry.bytes : 0);
    uint64_t entries = g_session.entriesBegun;
    std::string counts;
    int percent = -1;
    if (g_line.plannedBytes > 0) percent = static_cast<int>(bytes * 100 / g_line.plannedBytes);
    else if (g_line.plannedEntries > 0)
        percent = static_cast<int>((entries - (g_session.entryOpen ? 1 : 0)) * 100 / g_line.plannedEntries);
    if (percent > 100) percent = 100;
    counts += std::to_string(entries);
    // The plan covers the first volume only; past it the counts stand alone.
    if (g_line.plannedEntries >= entries && g_line.plannedEntries > 0) counts += "/" + std::to_string(g_line.plannedEntries);
    counts += "  " + Amount(bytes);
    if (g_line.plannedBytes >= bytes && g_line.plannedBytes > 0) counts += "/" + Amount(g_line.plannedBytes);

    constexpr int kBarWidth = 20;
    std::string bar;
    if (percent >= 0) {
        char head[8];
        std::snprintf(head, sizeof head, "%3d%% [", percent);
        bar = head;
        int filled = percent * kBarWidth / 100;
        bar += std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
    }
    std::string rate = RateAndTimeLeft(bytes, now);
    if (!rate.empty()) counts += "  " + rate;
    std::string line = bar + counts + "  ";
    int columns = TerminalColumns() - 1;
    line += KeepEnd(DisplayName(entry.name), columns - static_cast<int>(line.size()));
    EraseTerminalLine();
    WriteText(stdout, line);
    g_line.shown = true;
}

const char* Verb(int32_t mode) { return mode == 0 ? "extracted" : "tested   "; }

const char* StatusWord(EntryStatus status) {
    switch (status) {
    case EntryStatus::Ok: return "ok";
    case EntryStatus::Failed: return "failed";
    case EntryStatus::Refused: return "refused";
    case EntryStatus::Skipped: return "skipped";
    case EntryStatus::Incomplete: return "incomplete";
    case EntryStatus::Stopped: return "stopped";
    }
    return "failed";
}

// One row of the outcome: a JSON element of "entries", or a line. Lines
// go out without a terminal, or with -v; on a terminal the bar stands for
// the entries that went well; -q and cat write none. A null name is a
// damaged header.
void ShowRow(const std::string* ansiName, bool directory, uint64_t bytes, const char* status,
             const std::string& problem, const std::string& line) {
    const Options& options = g_session.options;
    if (options.json) {
        JsonEntry({{"name", ansiName ? nlohmann::json(JsonName(*ansiName)) : nlohmann::json(nullptr)},
                   {"directory", directory},
                   {"size", bytes},
                   {"status", status},
                   {"problem", problem.empty() ? nlohmann::json(nullptr) : nlohmann::json(problem)}});
        return;
    }
    if (options.quiet || options.toStdout) return;
    if (g_session.interactive && !options.verbose && problem.empty()) return;
    ClearProgressLine();
    WriteRow(line + "\n");
}

// The counts of the summaries and of --json's totals.
void Count(EntryStatus status, bool directory, uint64_t bytes) {
    Counts& counts = g_session.counts;
    switch (status) {
    case EntryStatus::Ok:
        ++(directory ? counts.directories : counts.files);
        counts.size += bytes;
        break;
    case EntryStatus::Failed:
    case EntryStatus::Refused:
    case EntryStatus::Incomplete: ++counts.failed; break;
    case EntryStatus::Skipped: ++counts.skipped; break;
    case EntryStatus::Stopped: break;
    }
}

} // namespace

void PlanProgress(uint64_t entries, uint64_t bytes) {
    g_line.plannedEntries = entries;
    g_line.plannedBytes = bytes;
}

void OfferEntry(const std::string& storedName, bool selected) {
    FinishEntry();
    g_session.entry = EntryOutcome{};
    g_session.entry.storedName = storedName;
    g_session.entry.name = storedName;
    g_session.entry.selected = selected;
    g_session.entryOpen = true;
    g_session.lastStoredName = storedName;
}

void NameEntry(const std::string& outputName) {
    if (g_session.entryOpen) g_session.entry.name = outputName;
}

void StartEntry(int32_t mode, const std::string& ansiName) {
    if (mode != 0 && mode != 1) return; // decoded only for the solid archive's sake: not the user's entry
    // Every entry is offered first; one that was not is taken as offered now.
    if (!g_session.entryOpen || g_session.entry.begun) OfferEntry(ansiName, true);
    EntryOutcome& entry = g_session.entry;
    entry.name = ansiName;
    entry.mode = mode;
    entry.begun = true;
    ++g_session.entriesBegun;
    if (g_session.interactive) Draw(true);
}

void AdvanceEntry(uint32_t done, uint32_t total) {
    if (!g_session.entryOpen || !g_session.entry.begun) return;
    g_session.entry.bytes = done;
    g_session.entry.dataComplete = done >= total;
    if (g_session.interactive) Draw(false);
    FlushRowsWhenDue();
}

bool PutOnEntry(EntryStatus status, const std::string& problem) {
    EntryOutcome& entry = g_session.entry;
    if (!g_session.entryOpen || !entry.selected) return false;
    if (entry.status == EntryStatus::Ok) {
        entry.status = status;
        entry.problem = problem;
    }
    return true;
}

void FinishEntry() {
    FinishRename();
    if (!g_session.entryOpen) return;
    g_session.entryOpen = false;
    EntryOutcome& entry = g_session.entry;
    // Passed over, or a directory made: nothing to tell.
    if (!entry.selected || (!entry.begun && entry.status == EntryStatus::Ok)) return;
    // The plug-in removes an extracted file when the stop came before its end.
    if (entry.begun && entry.status == EntryStatus::Ok && (Interrupted() || g_session.quit)) {
        bool stopped = entry.mode == 0 ? GetFileAttributesA(entry.name.c_str()) == INVALID_FILE_ATTRIBUTES : true;
        if (stopped) entry.status = EntryStatus::Stopped;
    }
    if (entry.begun) g_line.finishedBytes += entry.bytes;
    auto listed = g_session.directories.find(entry.storedName);
    bool directory = listed != g_session.directories.end();
    if (directory && entry.status != EntryStatus::Ok) listed->second.failed = true;
    Count(entry.status, directory, entry.bytes);
    if (g_session.options.toStdout && entry.begun && entry.mode == 0) PipeEntry(entry.name, entry.status == EntryStatus::Ok);
    if (g_session.interactive && entry.begun) Draw(true); // the entry's full share, also when the last draw was throttled
    std::string shown = DisplayName(entry.name);
    std::string line;
    switch (entry.status) {
    case EntryStatus::Ok:
        line = std::string(Verb(entry.mode)) + " " + shown + "  (" + std::to_string(entry.bytes) + " bytes)";
        break;
    case EntryStatus::Stopped: line = "stopped   " + shown + (entry.mode == 0 ? " (removed)" : ""); break;
    case EntryStatus::Failed:
        // Begun: the bytes that came; otherwise nothing was read, and the reason is the line's.
        line = "FAILED    " + shown + "  (" + (entry.begun ? std::to_string(entry.bytes) + " bytes" : entry.problem) + ")";
        break;
    case EntryStatus::Refused: line = "REFUSED   " + shown + "  (" + entry.problem + ")"; break;
    case EntryStatus::Skipped: line = "skipped   " + shown + "  (" + entry.problem + ")"; break;
    case EntryStatus::Incomplete:
        line = "incomplete " + shown + "  (" + std::to_string(entry.bytes) + " bytes; " + entry.problem + ")";
        break;
    }
    ShowRow(&entry.name, directory, entry.bytes, StatusWord(entry.status),
            entry.status == EntryStatus::Ok ? "" : entry.problem, line);
}

void FinishDirectory(const std::string& ansiName, bool made) {
    EntryStatus status = made ? EntryStatus::Ok : EntryStatus::Failed;
    Count(status, true, 0);
    ShowRow(&ansiName, true, 0, StatusWord(status), made ? "" : "not created",
            made ? std::string(Verb(0)) + " " + DisplayName(ansiName) : "FAILED    " + DisplayName(ansiName));
}

void ReportEntriesLeft() {
    if (!g_session.writeFailed || g_line.plannedEntries <= g_session.entriesBegun) return;
    uint64_t left = g_line.plannedEntries - g_session.entriesBegun;
    ReportNote(std::to_string(left) + (left == 1 ? " entry was" : " entries were") + " not tried after the failed write");
}

void ShowDamagedHeader(const std::string& problem) {
    FinishEntry();
    ShowRow(nullptr, false, 0, "damaged", problem, "DAMAGED   " + problem);
}

void ClearProgressLine() {
    if (!g_line.shown) return;
    EraseTerminalLine();
    g_line.shown = false;
}

} // namespace acehost
