#include "header_repair.h"

#include <algorithm>
#include <cstring>

#include "fuzz_host.h"

namespace {

// Block layout, offsets from the first byte of a block.
constexpr size_t kPrefix = 4;        // check value, header size
constexpr size_t kTypeAt = 4;
constexpr size_t kFlagsAt = 5;
constexpr size_t kSkipCountAt = 7;
constexpr size_t kSignatureAt = 7;
constexpr size_t kUnpackedAt = 11;
constexpr size_t kCrcAt = 23;
constexpr size_t kMethodAt = 27;
constexpr size_t kFileFixedEnd = 35; // end of a file header's fixed fields
constexpr uint8_t kFileBlock = 1;
constexpr uint16_t kHasSkipCount = 0x0001;
constexpr uint16_t kSpansVolumes = 0x3000;
constexpr size_t kSearchLimit = ACE_HEAD_SIZE; // as far as the plug-in looks
const char kSignature[] = "**ACE**";

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, uint16_t(v));
    Put16(p + 2, uint16_t(v >> 16));
}

// The first block that carries the signature, as the reader's search finds it.
bool FindArchiveHeader(const uint8_t* data, size_t size, size_t* start) {
    const size_t limit = std::min(size, kSearchLimit);
    const size_t length = sizeof kSignature - 1;
    for (size_t i = kSignatureAt; i + length <= limit; ++i) {
        if (std::memcmp(data + i, kSignature, length) == 0) {
            *start = i - kSignatureAt;
            return true;
        }
    }
    return false;
}

} // namespace

void RepairArchive(uint8_t* data, size_t size, bool entryCrc) {
    size_t block = 0;
    if (!FindArchiveHeader(data, size, &block)) return;
    while (block + kPrefix <= size) {
        uint8_t* header = data + block;
        const size_t headerSize = Get16(header + 2);
        const size_t end = block + kPrefix + headerSize;
        if (end > size) return; // cut short: nothing to check
        // Fields a short header does not hold read as zero.
        uint8_t fixed[kFileFixedEnd] = {};
        std::memcpy(fixed, header, std::min(end - block, kFileFixedEnd));
        const uint16_t flags = Get16(fixed + kFlagsAt);
        const uint64_t skip = (flags & kHasSkipCount) ? Get32(fixed + kSkipCountAt) : 0;
        if (entryCrc && fixed[kTypeAt] == kFileBlock && end - block >= kFileFixedEnd && fixed[kMethodAt] == 0 &&
            !(flags & kSpansVolumes)) {
            // A stored entry delivers its packed bytes, as many as its unpacked size asks and the file holds.
            const size_t count = size_t(std::min<uint64_t>({skip, Get32(fixed + kUnpackedAt), size - end}));
            Put32(header + kCrcAt, TestCrc(0xFFFFFFFFu, data + end, count));
        }
        Put16(header, uint16_t(TestCrc(0xFFFFFFFFu, header + kPrefix, headerSize)));
        if (skip > size - end) return;
        block = end + size_t(skip);
    }
}
