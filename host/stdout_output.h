// cat and extract --stdout: the plug-in writes files only, so the entries
// are extracted into a private temporary directory, and each is copied to
// standard output and removed as soon as it is complete. Only one entry's
// bytes are on disk at a time.
#pragma once

#include <string>

namespace acehost {

// Makes the directory and enters it; false (reported) when it cannot be had.
bool EnterScratchDirectory();
// The entry the plug-in has just written (ANSI output name): copied to
// standard output when whole, then removed either way.
void PipeEntry(const std::string& ansiName, bool whole);
// Back to where acehost started; the directory and what is left in it go.
void LeaveScratchDirectory();

} // namespace acehost
