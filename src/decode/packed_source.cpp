#include "decode/packed_source.h"

#include <cstring>

namespace {

uint32_t ReadMemory(void* context, uint8_t* destination, uint32_t count) {
    MemorySource& memory = *static_cast<MemorySource*>(context);
    const uint32_t n = count < memory.left ? count : memory.left;
    if (n == 0) return 0; // memory may be empty, with no address at all
    std::memcpy(destination, memory.next, n);
    memory.next += n;
    memory.left -= n;
    return n;
}

} // namespace

PackedSource FromMemory(MemorySource& memory) { return PackedSource{ReadMemory, &memory}; }
