// Output files and directories of the extraction driver: creating them
// below the current directory, giving them their stored time, and removing
// a file that went wrong.
#pragma once

#include <cstdint>

#include "core/call_state.h"
#include "extract/output_links.h"
#include "platform/platform.h"

// The output of one entry: its directory, or its file opened for writing.
// Answers of the host that give the entry no output (67, 78), names that
// would leave the current directory and failed creations all give
// INVALID_HANDLE_VALUE, reported as each case needs. A directory entry
// never yields a file: it has no data to write. checked holds the
// directories this call has already found free of links.
HANDLE CreateOutput(CallState& call, const char* name, uint32_t attributes, CheckedDirectories& checked);

// The last-write time of an open output file, from the current header's
// MS-DOS date and time taken as local time. Failures are ignored.
void SetOutputTime(const HeaderRecord& header, HANDLE file);

// Deletes an output file whatever attributes it was given.
void RemoveOutput(const char* name);
