// General memory for the call state, with the tests' allocation seam.
#include <cstdlib>

#include "platform/platform.h"
#include "platform/test_seams.h"

AllocationFaults g_allocationFaults;

void* AllocateMemory(size_t size) {
    AllocationFaults& faults = g_allocationFaults;
    if (size >= faults.failAtOrAbove) return nullptr;
    if (faults.succeedFirst == 0) return nullptr;
    if (faults.succeedFirst > 0) --faults.succeedFirst;
    return std::malloc(size);
}

void FreeMemory(void* block) { std::free(block); }
