// What a person sees while entries are tested or extracted: on a terminal
// one progress line (bytes and entries of the archive) redrawn in place;
// otherwise one line per entry when it is done.
#pragma once

#include "session.h"

#include <cstdint>
#include <string>

namespace acehost {

// The work ahead, when a listing found it; 0 when unknown.
void PlanProgress(uint64_t entries, uint64_t bytes);
// SelectEntry: the plug-in is at a new file header; the entry before it is done.
void OfferEntry(const std::string& storedName, bool selected);
// AnnounceOutput: the current entry's output name.
void NameEntry(const std::string& outputName);
// BeginEntry: a new entry's data is about to be read.
void StartEntry(int32_t mode, const std::string& ansiName);
// ReportProgress: done bytes of the current entry so far, of total.
void AdvanceEntry(uint32_t done, uint32_t total);
// Puts a problem on the current selected entry; false when there is none.
// The first problem stays the entry's reason (a CRC mismatch after a missing
// volume does not make an incomplete entry a damaged one).
bool PutOnEntry(EntryStatus status, const std::string& problem);
// Closes the current entry, if any: its line, or its share of the bar.
void FinishEntry();
// A directory entry extract announced, once the Extract call is over: made
// (it exists now as a directory) or not.
void FinishDirectory(const std::string& ansiName, bool made);
// After a failed write stopped the run: how many planned entries were not tried.
void ReportEntriesLeft();
// A block header that failed its check, in the place of the entries it hid.
void ShowDamagedHeader(const std::string& problem);
// Removes the progress line before other text is written; redrawn on the next update.
void ClearProgressLine();

} // namespace acehost
