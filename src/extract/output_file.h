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

// Where the next piece of at most count bytes for the open output file
// is best made: the free end of the output buffer, written out first when
// less than count is free there; outputChunk when there is no buffer.
uint8_t* OutputRoom(CallState& call, HANDLE file, uint32_t count);
// A piece of the entry's data for the open output file, through the call
// state's output buffer, which is written whenever it is full; a piece as
// large as the buffer, with nothing held, goes straight, and one made at
// OutputRoom's place is only counted in. A write that takes fewer bytes
// than given is reported as code 7 with errorFlag set, once for each such
// write.
void WriteOutput(CallState& call, HANDLE file, const uint8_t* bytes, uint32_t count);
// Writes what the buffer holds; the same report when that fails. The
// buffer is empty afterwards either way.
void FlushOutput(CallState& call, HANDLE file);

// The last-write time of an open output file, from the current header's
// MS-DOS date and time taken as local time. Failures are ignored.
void SetOutputTime(const HeaderRecord& header, HANDLE file);

// Gives an output the entry's attributes (SetFileAttributesA, its result
// ignored), unless it has them already.
void SetOutputAttributes(const char* name, uint32_t attributes);

// Deletes an output file whatever attributes it was given.
void RemoveOutput(const char* name);
