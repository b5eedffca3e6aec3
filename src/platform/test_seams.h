// Fault seams for the tests: the plug-in never sets these itself. They are
// plain globals (no environment variable), reachable only by code linked
// against the static library.
#pragma once

#include <cstddef>
#include <cstdint>

struct AllocationFaults {
    // Requests that succeed before every further request fails; -1: no limit.
    int64_t succeedFirst = -1;
    // Requests of at least this many bytes fail.
    size_t failAtOrAbove = SIZE_MAX;
};

extern AllocationFaults g_allocationFaults;

#if !defined(_WIN32)

// ReadFile fails as on a device error (FALSE, nothing delivered, errno EIO).
struct ReadFaults {
    // Bytes that reads deliver in all; a read that would deliver any byte
    // beyond them fails, and so does every later one that delivers data.
    // -1: no limit.
    int64_t bytesBeforeFailure = -1;
    // Calls that succeed before the next one fails, once; -1: none fails.
    int64_t callsBeforeFailure = -1;
};

// WriteFile takes at most this many bytes in all, as a full file system
// does: a write beyond them takes the part that fits and fails. -1: no limit.
struct WriteFaults {
    int64_t bytesBeforeFull = -1;
};

extern ReadFaults g_readFaults;
extern WriteFaults g_writeFaults;

#endif
