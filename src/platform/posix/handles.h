// A HANDLE on POSIX is the file descriptor plus one, so that no open file
// is ever the null handle (descriptor 0 may be a file when stdin is closed).
#pragma once

#include <climits>
#include <cstdint>

#include "platform/platform.h"

inline HANDLE HandleFromDescriptor(int fd) { return reinterpret_cast<HANDLE>(intptr_t{fd} + 1); }

// The descriptor of a handle, or -1 for the null and the invalid handle.
inline int DescriptorOf(HANDLE file) {
    intptr_t value = reinterpret_cast<intptr_t>(file);
    if (file == INVALID_HANDLE_VALUE || value <= 0 || value > INT_MAX) return -1;
    return static_cast<int>(value - 1);
}
