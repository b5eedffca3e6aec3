// Preparing and releasing the call state: its buffers and the dictionary,
// obtained once per call.
#include "core/call_state.h"

#include <cstring>

#include "platform/platform.h"

namespace {

// One call of the compressed path puts up to 2047 bytes into the ring
// before they are copied out, so a smaller ring would overwrite them.
// Below this size the dictionary counts as not obtained.
constexpr int kMinDictionaryBits = 11;
static_assert((1u << kMinDictionaryBits) >= kOutputChunkSize, "one call's output fits the smallest ring");

// Tries 4 MiB, then halves while allocation fails, down to the smallest
// usable ring; entries needing more than the size obtained are refused when
// they start.
bool AllocateDictionary(Dictionary& dictionary) {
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

bool PrepareCallState(CallState& call, const HostServices& host, char* archivePath) {
    call.host = &host;
    call.archivePath = archivePath;
    call.packedLeft = 0;
    call.errorFlag = false;
    call.volumeReached = kNoVolumeYet;
    call.readAhead = ReadAhead{};
    call.output = OutputBuffer{};
    // All five are requested, even after one has failed.
    call.bitBuffer = static_cast<uint8_t*>(AllocateMemory(kBitBufferSize));
    call.readBuffer = static_cast<uint8_t*>(AllocateMemory(kReadBufferSize));
    call.outputChunk = static_cast<uint8_t*>(AllocateMemory(kOutputChunkSize));
    call.headerBuffer = static_cast<uint8_t*>(AllocateMemory(kHeaderBufferSize));
    call.headerScratch = static_cast<uint8_t*>(AllocateMemory(kHeaderScratchSize));
    if (!call.bitBuffer || !call.readBuffer || !call.outputChunk || !call.headerBuffer ||
        !call.headerScratch || !AllocateDictionary(call.dictionary)) {
        call.errorFlag = true;
        return false;
    }
    // The buffers start cleared: a damaged or truncated archive may make the
    // decoders deliver bytes no read has filled, and those must never be
    // what the allocator left there from the host's memory. (The ring is
    // cleared when its first entry starts.)
    std::memset(call.bitBuffer, 0, kBitBufferSize);
    std::memset(call.readBuffer, 0, kReadBufferSize);
    std::memset(call.outputChunk, 0, kOutputChunkSize);
    std::memset(call.headerBuffer, 0, kHeaderBufferSize);
    std::memset(call.headerScratch, 0, kHeaderScratchSize);
    call.dictionary.position = 0;
    // These two are asked for last, so that they never take memory the
    // dictionary could have had. Never cleared: only the bytes a read (or
    // a piece) has put there are ever copied out.
    call.readAhead.bytes = static_cast<uint8_t*>(AllocateMemory(kReadAheadSize));
    if (call.readAhead.bytes != nullptr) call.readAhead.capacity = kReadAheadSize;
    call.output.bytes = static_cast<uint8_t*>(AllocateMemory(kOutputBufferSize));
    if (call.output.bytes != nullptr) call.output.capacity = kOutputBufferSize;
    return true;
}

void ReleaseCallState(CallState& call) {
    uint8_t** blocks[] = {&call.bitBuffer,    &call.readBuffer,    &call.outputChunk,
                          &call.headerBuffer, &call.headerScratch, &call.dictionary.data,
                          &call.readAhead.bytes, &call.output.bytes};
    for (uint8_t** block : blocks) {
        FreeMemory(*block);
        *block = nullptr;
    }
    call.readAhead.capacity = 0;
    call.output.capacity = 0;
    call.output.held = 0;
}
