// libFuzzer entry of the listing target, with the mutation that keeps the
// archive's header check values right.
#include "archive_mutation.h"
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzListing(data, size); }

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return MutateArchiveInput(data, size, maxSize, seed, ListingVolumes);
}
