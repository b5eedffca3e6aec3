#include "row_output.h"

#include "system.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace acehost {
namespace {

constexpr auto kLongestWait = std::chrono::milliseconds(100);
// While an entry's data comes, the clock is read once in this many calls:
// about every 64 KiB of data, well below the wait.
constexpr uint32_t kCallsBetweenLooks = 32;

struct WaitingRows {
    bool waiting = false; // rows are written but not flushed
    std::chrono::steady_clock::time_point since;
    uint32_t calls = 0;
};
WaitingRows g_rows;

} // namespace

void WriteRow(const std::string& text) {
    static const bool terminal = OutputIsTerminal();
    if (terminal) {
        WriteText(stdout, text);
        return;
    }
    std::fputs(text.c_str(), stdout);
    if (!g_rows.waiting) {
        g_rows.waiting = true;
        g_rows.since = std::chrono::steady_clock::now();
        return;
    }
    if (std::chrono::steady_clock::now() - g_rows.since >= kLongestWait) FlushRows();
}

void FlushRowsWhenDue() {
    if (!g_rows.waiting || ++g_rows.calls % kCallsBetweenLooks != 0) return;
    if (std::chrono::steady_clock::now() - g_rows.since >= kLongestWait) FlushRows();
}

void FlushRows() {
    if (!g_rows.waiting) return;
    std::fflush(stdout);
    g_rows.waiting = false;
}

} // namespace acehost
