// What a person sees while entries are tested or extracted: on a terminal
// one progress line (bytes and entries of the archive) redrawn in place;
// otherwise one line per entry when it is done.
#pragma once

#include <cstdint>
#include <string>

namespace acehost {

// The work ahead, when a listing found it; 0 when unknown.
void PlanProgress(uint64_t entries, uint64_t bytes);
// BeginEntry: a new entry's data is about to be read.
void StartEntry(int32_t mode, const std::string& ansiName);
// ReportProgress: done bytes of the current entry so far.
void AdvanceEntry(uint32_t done);
// Closes the current entry, if any: its line, or its share of the bar.
void FinishEntry();
// An existing file kept on request: told like a finished entry, no warning.
void SkipEntry(const std::string& ansiName);
// Removes the progress line before other text is written; redrawn on the next update.
void ClearProgressLine();

} // namespace acehost
