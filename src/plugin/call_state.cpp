// The call state's buffers and the dictionary, obtained once per call.
#include "plugin/call_state.h"

#include <cstring>

#include "archive/call_state.h"
#include "platform/platform.h"

CallState g_call;

namespace {

// One call of the compressed path puts up to 2047 bytes into the ring
// before they are copied out, so a smaller ring would overwrite them.
// Below this size the dictionary counts as not obtained.
constexpr int kMinDictionaryBits = 11;
static_assert((1u << kMinDictionaryBits) >= kOutputChunkSize, "one call's output fits the smallest ring");

// Tries 4 MiB, then halves while allocation fails, down to the smallest
// usable ring; entries needing more than the size obtained are refused when
// they start.
bool AllocateDictionary() {
    Dictionary& dictionary = g_call.dictionary;
    dictionary.fresh = true;
    for (int bits = kMaxDictionaryBits; bits >= kMinDictionaryBits; --bits) {
        dictionary.data = static_cast<uint8_t*>(AllocateMemory(size_t{1} << bits));
        if (dictionary.data != nullptr) {
            dictionary.bits = static_cast<int16_t>(bits);
            dictionary.size = uint32_t{1} << bits;
            dictionary.mask = dictionary.size - 1;
            return true;
        }
    }
    return false;
}

} // namespace

bool PrepareCallState() {
    g_call.packedLeft = 0;
    g_call.errorFlag = false;
    g_call.volumeReached = kNoVolumeYet;
    // All five are requested, even after one has failed.
    g_call.bitBuffer = static_cast<uint8_t*>(AllocateMemory(kBitBufferSize));
    g_call.readBuffer = static_cast<uint8_t*>(AllocateMemory(kReadBufferSize));
    g_call.outputChunk = static_cast<uint8_t*>(AllocateMemory(kOutputChunkSize));
    g_call.headerBuffer = static_cast<uint8_t*>(AllocateMemory(kHeaderBufferSize));
    g_call.headerScratch = static_cast<uint8_t*>(AllocateMemory(kHeaderScratchSize));
    if (!g_call.bitBuffer || !g_call.readBuffer || !g_call.outputChunk || !g_call.headerBuffer ||
        !g_call.headerScratch || !AllocateDictionary()) {
        g_call.errorFlag = true;
        return false;
    }
    // The buffers start cleared: a damaged or truncated archive may make the
    // decoders deliver bytes no read has filled, and those must never be
    // what the allocator left there from the host's memory. (The ring is
    // cleared when its first entry starts.)
    std::memset(g_call.bitBuffer, 0, kBitBufferSize);
    std::memset(g_call.readBuffer, 0, kReadBufferSize);
    std::memset(g_call.outputChunk, 0, kOutputChunkSize);
    std::memset(g_call.headerBuffer, 0, kHeaderBufferSize);
    std::memset(g_call.headerScratch, 0, kHeaderScratchSize);
    g_call.dictionary.position = 0;
    return true;
}

void ReleaseCallState() {
    uint8_t** blocks[] = {&g_call.bitBuffer,    &g_call.readBuffer,    &g_call.outputChunk,
                          &g_call.headerBuffer, &g_call.headerScratch, &g_call.dictionary.data};
    for (uint8_t** block : blocks) {
        FreeMemory(*block);
        *block = nullptr;
    }
}
