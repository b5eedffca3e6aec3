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
