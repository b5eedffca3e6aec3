/*
 * Each request adds one to g_allocations before it passes to the C library, so failed requests
 * count too; a realloc counts once, and free is not counted.
 */
#include "allocation_count.h"

#include <stddef.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

static uint64_t g_allocations;

void* malloc(size_t size) {
    ++g_allocations;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    ++g_allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    ++g_allocations;
    return __libc_realloc(block, size);
}

uint64_t AllocationCount(void) { return g_allocations; }
