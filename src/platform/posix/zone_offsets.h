// Local time to UTC with the system's time zone rules. mktime does it
// exactly but reads the zone anew on every call (a stat of the zone file
// and a memory request each), which a listing of many entries pays per
// entry; LocalToUtc gives the same results from the UTC offsets of the
// days around the time, kept from call to call.
#pragma once

#include <cstdint>

// Seconds since 1970 of the local clock reading to seconds since 1970 in
// UTC. False when the system cannot convert the time.
bool LocalToUtc(int64_t localSeconds, int64_t* utcSeconds);

// The plain conversion, through mktime on every call.
bool LocalToUtcByMktime(int64_t localSeconds, int64_t* utcSeconds);
