#include "allocation_count.h"

#include <stddef.h>

// The program is linked with --wrap for malloc, calloc and realloc, so that
// every call to them, the C++ runtime's operator new included, comes here.
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);

static uint64_t g_allocations;

void* __wrap_malloc(size_t size) {
    ++g_allocations;
    return __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size) {
    ++g_allocations;
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* block, size_t size) {
    ++g_allocations;
    return __real_realloc(block, size);
}

uint64_t AllocationCount(void) { return g_allocations; }
