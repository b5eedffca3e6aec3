// The header record: the block header read last, decoded. ReadHeader
// (archive/) fills it; the listing, the extraction driver and the comment
// area read it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kArchiveTailSize = 2027;
inline constexpr uint32_t kFileTailSize = 2024;

struct ArchiveHeader {
    uint8_t signature[7];
    uint8_t versionToExtract;
    uint8_t versionCreated;
    uint8_t hostOs;
    uint8_t volumeNumber;
    uint32_t created;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t reserved3;
    uint8_t avSize;
    uint8_t tail[kArchiveTailSize]; // AV bytes, comment size, packed comment
};

struct FileHeader {
    uint32_t packedSize;
    uint32_t unpackedSize;
    uint32_t fileTime; // MS-DOS date in the high 16 bits, time in the low
    uint32_t attributes;
    uint32_t crc32;
    uint8_t method;
    uint8_t quality;
    uint16_t parameters;
    uint16_t reserved;
    uint16_t nameLength;
    uint8_t tail[kFileTailSize]; // name (terminated after reading), comment size, comment
};

// The two layouts share storage and end at the same byte, which the
// comment area relies on for its capacity.
struct HeaderRecord {
    uint16_t headCrc;
    uint16_t headSize;
    uint8_t headType;
    uint16_t headFlags;
    union {
        ArchiveHeader archive;
        FileHeader file;
    };
};

static_assert(offsetof(HeaderRecord, archive) + offsetof(ArchiveHeader, tail) + kArchiveTailSize ==
                  offsetof(HeaderRecord, file) + offsetof(FileHeader, tail) + kFileTailSize,
              "both header layouts end at the same byte");
static_assert(sizeof(HeaderRecord) == offsetof(HeaderRecord, file) + offsetof(FileHeader, tail) + kFileTailSize,
              "the tails end the record");

// The entry's name as a terminated ANSI string (valid after a file header).
// Even after a block of another type (a continuation that is no file
// header) it ends within the record: no header copy reaches the tails' last
// 14 bytes, and the comment decoder writes the record's last byte only as a
// terminator, so that byte is always zero.
inline const char* HeaderName(const HeaderRecord& header) { return reinterpret_cast<const char*>(header.file.tail); }
