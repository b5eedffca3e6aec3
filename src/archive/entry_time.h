// An entry's stored time (MS-DOS date in the high 16 bits, time in the low)
// as a Windows FILETIME in UTC, the stored value taken as local time. The
// listing reports it and extraction sets it on the output file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// False when the stored value is no valid MS-DOS date and time, or its
// local time cannot be turned into UTC; *utc is then unspecified.
bool EntryTimeToFileTime(uint32_t dosTime, FILETIME* utc);
