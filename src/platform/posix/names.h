// File names as the POSIX file system spells them.
#pragma once

#include <cstddef>

// Room for any name the plug-in builds: each ANSI byte takes at most three
// bytes of UTF-8.
inline constexpr size_t kNativeNameSize = 4096;

// The ANSI (1252) name as the file system's UTF-8, with every '\' turned
// into '/', since both are directory separators on Windows. False when
// name is null or the result would not fit (terminator included).
bool NativeName(const char* name, char (&native)[kNativeNameSize]);
