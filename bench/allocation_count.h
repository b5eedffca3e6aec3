// Counts the process's memory requests: malloc, calloc and realloc are
// replaced by counting wrappers around the C library's own (glibc's by
// name natively, mingw's through the linker's --wrap on Windows), which
// also catches operator new.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint64_t AllocationCount(void);

#ifdef __cplusplus
}
#endif
