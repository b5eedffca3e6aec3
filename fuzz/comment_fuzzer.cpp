// libFuzzer entry of the comment target, with the mutation that keeps the
// archive's header check values right.
#include "archive_mutation.h"
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzComment(data, size); }

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return MutateArchiveInput(data, size, maxSize, seed, CommentVolumes);
}
