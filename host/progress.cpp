#include "progress.h"

#include "session.h"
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
    std::string line = bar + counts + "  ";
    int columns = TerminalColumns() - 1;
    line += KeepEnd(DisplayName(entry.name), columns - static_cast<int>(line.size()));
    std::printf("\r%s\x1b[K", line.c_str());
    std::fflush(stdout);
    g_line.shown = true;
}

const char* Verb(int32_t mode) { return mode == 0 ? "extracted" : "tested   "; }

} // namespace

void PlanProgress(uint64_t entries, uint64_t bytes) {
    g_line.plannedEntries = entries;
    g_line.plannedBytes = bytes;
}

void StartEntry(int32_t mode, const std::string& ansiName) {
    FinishEntry();
    if (mode != 0 && mode != 1) return; // decoded only for the solid archive's sake: not the user's entry
    g_session.entry = EntryOutcome{ansiName, mode};
    g_session.entryOpen = true;
    ++g_session.entriesBegun;
    if (g_session.interactive) Draw(true);
}

void AdvanceEntry(uint32_t done) {
    if (!g_session.entryOpen) return;
    g_session.entry.bytes = done;
    if (g_session.interactive) Draw(false);
}

void FinishEntry() {
    if (!g_session.entryOpen) return;
    g_session.entryOpen = false;
    EntryOutcome& entry = g_session.entry;
    // The plug-in removes an extracted file when the stop came before its end.
    if (Interrupted() || g_session.quit)
        entry.stopped = entry.mode == 0 ? GetFileAttributesA(entry.name.c_str()) == INVALID_FILE_ATTRIBUTES : true;
    g_line.finishedBytes += entry.bytes;
    if (!entry.failed && !entry.stopped) {
        ++g_session.entriesWhole;
        g_session.bytesWhole += entry.bytes;
    }
    if (g_session.interactive) Draw(true); // the entry's full share, also when the last draw was throttled
    if (g_session.options.json) {
        std::printf("%s\n{\"name\":%s,\"bytes\":%llu,\"status\":\"%s\"", g_session.jsonEntries++ > 0 ? "," : "",
                    JsonString(AnsiToUtf8(entry.name)).c_str(), static_cast<unsigned long long>(entry.bytes),
                    entry.failed ? "failed" : entry.stopped ? "stopped" : "ok");
        if (entry.failed) std::printf(",\"problem\":%s", JsonString(entry.problem).c_str());
        std::printf("}");
    }
    if (g_session.options.json || g_session.interactive) return;
    if (entry.stopped) {
        std::printf("stopped   %s%s\n", DisplayName(entry.name).c_str(), entry.mode == 0 ? " (removed)" : "");
    } else {
        std::printf("%s %s  (%llu bytes)\n", entry.failed ? "FAILED   " : Verb(entry.mode),
                    DisplayName(entry.name).c_str(), static_cast<unsigned long long>(entry.bytes));
    }
    std::fflush(stdout);
}

void SkipEntry(const std::string& ansiName) {
    FinishEntry();
    ++g_session.entriesSkipped;
    if (g_session.options.json) {
        std::printf("%s\n{\"name\":%s,\"bytes\":0,\"status\":\"skipped\"}", g_session.jsonEntries++ > 0 ? "," : "",
                    JsonString(AnsiToUtf8(ansiName)).c_str());
        return;
    }
    ClearProgressLine();
    std::printf("skipped   %s (exists)\n", DisplayName(ansiName).c_str());
    std::fflush(stdout);
}

void ClearProgressLine() {
    if (!g_line.shown) return;
    std::printf("\r\x1b[K");
    std::fflush(stdout);
    g_line.shown = false;
}

} // namespace acehost
