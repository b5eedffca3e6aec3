#include "volume_header.h"

#include "services.h"


namespace acehost {
namespace {

constexpr char kSignature[] = "**ACE**";
constexpr size_t kSignatureAt = 7;    // in the block
constexpr size_t kFlagsAt = 5;        // the archive header's flags
constexpr size_t kVolumeNumberAt = 17;
constexpr uint16_t kMultiVolume = 0x0800;

uint16_t Get16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The check value is the low 16 bits of the un-inverted reflected CRC-32
// of the header after its 4-byte prefix.
bool HeaderChecks(const std::string& head, size_t start) {
    if (start + 4 > head.size()) return false;
    size_t size = Get16(head, start + 2);
    if (start + 4 + size > head.size() || 4 + size <= kVolumeNumberAt) return false;
    uint32_t crc = ContinueCrc(0xFFFFFFFFu, head.data() + start + 4, static_cast<uint32_t>(size));
    return (crc & 0xFFFFu) == Get16(head, start);
}

} // namespace

VolumeHeader FindVolumeHeader(const std::string& head) {
    VolumeHeader header;
    for (size_t at = head.find(kSignature, kSignatureAt); at != std::string::npos; at = head.find(kSignature, at + 1)) {
        size_t start = at - kSignatureAt;
        if (!HeaderChecks(head, start)) continue;
        header.found = true;
        header.start = start;
        header.multiVolume = (Get16(head, start + kFlagsAt) & kMultiVolume) != 0;
        header.number = static_cast<uint8_t>(head[start + kVolumeNumberAt]);
        return header;
    }
    return header;
}

} // namespace acehost
