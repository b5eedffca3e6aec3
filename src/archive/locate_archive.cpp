// LocateArchive: finds the archive header by its signature within the
// first 128 KiB, also behind a self-extractor stub.
#include <cstring>

#include "archive/archive_file.h"
#include "archive/header.h"

static_assert(kSearchWindow == kReadBufferSize, "the window is the call state's read buffer");
static_assert(kSearchWindow == 2 * kSearchStep, "each window overlaps the one before by half");
static_assert(kSearchLimit % kSearchStep == 0, "the last window ends exactly at the limit");

// Positions 0 to 6 cannot hold the signature (the archive header has 7
// bytes before it), and at least one byte of head must follow it.
int64_t FindSignature(const uint8_t* head, int32_t headLength) {
    for (int64_t i = kSignatureOffset; i < int64_t{headLength} - int64_t{sizeof kArchiveSignature}; ++i)
        if (std::memcmp(head + i, kArchiveSignature, sizeof kArchiveSignature) == 0) return i;
    return -1;
}

bool LocateArchive(CallState& call) {
    const int64_t fileSize = ArchiveSize(call);
    uint8_t* window = call.readBuffer;
    std::memset(window, 0, kSearchWindow);
    uint32_t kept = 0;
    int64_t total = 0;
    while (total < fileSize && total < kSearchLimit) {
        const int64_t before = total;
        bool failed = false;
        const uint32_t count = ReadArchive(call, window + kept, kSearchWindow - kept, &failed);
        if (failed || count == 0) return false;
        total += count;
        const uint32_t valid = kept + count;
        // A signature wholly within the kept half was tried in the window
        // before; a second try would read the same header again.
        const uint32_t first = kept > 0 ? kept - (sizeof kArchiveSignature - 1) : 0;
        for (uint32_t i = first; i + sizeof kArchiveSignature <= valid; ++i) {
            if (std::memcmp(window + i, kArchiveSignature, sizeof kArchiveSignature) != 0) continue;
            const int64_t start = before - kept + i - int64_t{kSignatureOffset};
            if (start < 0) continue;
            SeekArchive(call, start);
            call.packedLeft = 0;
            if (ReadHeader(call, false)) {
                call.solid = (call.header.headFlags & kFlagSolid) != 0;
                return true;
            }
        }
        SeekArchive(call, total);
        std::memmove(window, window + kSearchStep, kSearchWindow - kSearchStep);
        kept = kSearchStep;
    }
    return false;
}
