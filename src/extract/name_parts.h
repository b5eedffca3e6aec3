// Output names are walked part by part; both separators count in both
// builds (Windows takes either, the POSIX layer maps '\' to '/').
#pragma once

#include <cstddef>

// An output name and its terminator fit this many bytes.
inline constexpr size_t kOutputNameSize = 512;

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
