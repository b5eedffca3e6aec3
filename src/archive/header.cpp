// ReadHeader: the next block header of the open archive file, verified
// through the host's CRC and decoded into the header record.
#include "archive/header.h"

#include <cstring>

#include "archive/archive_file.h"
#include "core/host_calls.h"
#include "core/report_codes.h"
#include "platform/platform.h"

namespace {

static_assert(kHeaderBufferSize - kArchiveFixedSize <= kArchiveTailSize, "an archive header's held tail fits");
static_assert(kHeaderBufferSize - kFileFixedSize < kFileTailSize, "a file header's held tail and terminator fit");

// Offsets within headerBuffer, that is block offsets minus the 4-byte prefix.
constexpr uint32_t kTypeAt = 0;
constexpr uint32_t kFlagsAt = 1;
constexpr uint32_t kSkipCountAt = 3;
constexpr uint32_t kCommonSize = 3;       // type and flags
constexpr uint32_t kWithSkipCountSize = 7; // and the skip count

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Header bytes a block needs to hold for what its type and flags say it has.
uint32_t RequiredSize(uint8_t type, uint16_t flags) {
    if (type == kBlockArchive) return kArchiveFixedSize;
    if (type == kBlockFile) return kFileFixedSize;
    return (flags & kFlagSkipCount) ? kWithSkipCountSize : kCommonSize;
}

void DecodeArchiveHeader(HeaderRecord& header, const uint8_t* b, uint32_t held) {
    ArchiveHeader& a = header.archive;
    std::memcpy(a.signature, b + 3, sizeof a.signature);
    a.versionToExtract = b[10];
    a.versionCreated = b[11];
    a.hostOs = b[12];
    a.volumeNumber = b[13];
    a.created = Get32(b + 14);
    a.reserved1 = Get16(b + 18);
    a.reserved2 = Get16(b + 20);
    a.reserved3 = Get32(b + 22);
    a.avSize = b[26];
    std::memcpy(a.tail, b + kArchiveFixedSize, held - kArchiveFixedSize);
}

void DecodeFileHeader(HeaderRecord& header, const uint8_t* b, uint32_t held) {
    FileHeader& f = header.file;
    f.packedSize = Get32(b + 3);
    f.unpackedSize = Get32(b + 7);
    f.fileTime = Get32(b + 11);
    f.attributes = Get32(b + 15);
    f.crc32 = Get32(b + 19);
    f.method = b[23];
    f.quality = b[24];
    f.parameters = Get16(b + 25);
    f.reserved = Get16(b + 27);
    f.nameLength = Get16(b + 29);
    const uint32_t tailHeld = held - kFileFixedSize;
    std::memcpy(f.tail, b + kFileFixedSize, tailHeld);
    // A name longer than the held bytes is cut at their end, so that the
    // name and its terminator lie within the tail for every user of the
    // record.
    if (f.nameLength > tailHeld) f.nameLength = static_cast<uint16_t>(tailHeld);
    f.tail[f.nameLength] = 0;
    char* name = reinterpret_cast<char*>(f.tail);
    OemToCharA(name, name);
}

// A header that cannot be read whole ends the walk. A read that failed is
// told (code 6, and the call stops, unless an error was told already), or a
// device error would pass for the archive's end and the entries after it
// would be missing without a word. At the end of the file, fewer than the
// 4 prefix bytes are the end of the archive; a header whose prefix was read
// but whose body was cut is damage (code 4, as a check value that fails),
// or a truncated archive would pass for a sound shorter one. The archive
// search (reportDamage false) tries candidates and tells nothing.
bool HeaderUnread(CallState& call, bool failed, bool begun, bool reportDamage) {
    if (!reportDamage) return false;
    if (failed) {
        if (!call.errorFlag) Fail(call, kReportReadFailed, nullptr);
    } else if (begun) {
        HostReport(call, kReportBadArchive, nullptr);
    }
    return false;
}

} // namespace

bool ReadHeader(CallState& call, bool reportDamage) {
    HeaderRecord& header = call.header;
    // Move over the unread data of the block before; those bytes are then passed.
    SkipArchive(call, call.packedLeft);
    call.packedLeft = 0;

    bool failed = false;
    uint8_t prefix[4];
    if (ReadArchive(call, prefix, sizeof prefix, &failed) != sizeof prefix) return HeaderUnread(call, failed, false, reportDamage);
    header.headCrc = Get16(prefix);
    header.headSize = Get16(prefix + 2);

    uint8_t* buffer = call.headerBuffer;
    const uint32_t held = header.headSize < kHeaderBufferSize ? header.headSize : kHeaderBufferSize;
    if (ReadArchive(call, buffer, held, &failed) != held) return HeaderUnread(call, failed, true, reportDamage);
    uint32_t crc = HostUpdateCrc(call, 0xFFFFFFFFu, buffer, held);
    for (uint32_t remaining = header.headSize - held; remaining > 0;) {
        const uint32_t piece = remaining < kHeaderScratchSize ? remaining : kHeaderScratchSize;
        if (ReadArchive(call, call.headerScratch, piece, &failed) != piece) return HeaderUnread(call, failed, true, reportDamage);
        crc = HostUpdateCrc(call, crc, call.headerScratch, piece);
        remaining -= piece;
    }

    // Bytes a short header does not hold read as zero, so that no field is
    // taken from an earlier header's leftovers.
    if (held < kFileFixedSize) std::memset(buffer + held, 0, kFileFixedSize - held);
    header.headType = buffer[kTypeAt];
    header.headFlags = Get16(buffer + kFlagsAt);
    if (header.headFlags & kFlagSkipCount) call.packedLeft = Get32(buffer + kSkipCountAt);

    // A header too short for the fields its type and flags call for counts
    // as damaged, even when its check value matches.
    if ((crc & 0xFFFFu) != header.headCrc || held < RequiredSize(header.headType, header.headFlags)) {
        if (reportDamage) HostReport(call, kReportBadArchive, nullptr);
        return false;
    }

    if (header.headType == kBlockArchive) DecodeArchiveHeader(header, buffer, held);
    else if (header.headType == kBlockFile) DecodeFileHeader(header, buffer, held);
    return true;
}
