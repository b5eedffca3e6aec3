/*
 * Lets libFuzzer mutate the input, then for three seeds in four recomputes the header check values
 * of each volume in it.
 */
#include "archive_mutation.h"

#include "header_repair.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

size_t MutateArchiveInput(uint8_t* data, size_t size, size_t maxSize, unsigned seed,
                          InputVolumes (*volumes)(const uint8_t* data, size_t size)) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    // A quarter of the calls keep libFuzzer's mutation as it is.
    if (seed % 4 == 0) return size;
    const bool entryCrc = (seed >> 2) & 1;
    // The mutation can move the split, so the ranges come from the mutated bytes.
    const InputVolumes parts = volumes(data, size);
    for (int i = 0; i < parts.count; ++i)
        RepairArchive(data + parts.begin[i], parts.end[i] - parts.begin[i], entryCrc);
    return size;
}
