// Block headers: the decoded HeaderRecord and ReadHeader, which reads,
// verifies (through the host's CRC) and decodes the next header of the
// open archive file.
#pragma once

#include <cstddef>
#include <cstdint>

// "**ACE**" at block offset 7 of the archive header.
inline constexpr char kArchiveSignature[7] = {'*', '*', 'A', 'C', 'E', '*', '*'};
inline constexpr uint32_t kSignatureOffset = 7;

inline constexpr uint8_t kBlockArchive = 0;
inline constexpr uint8_t kBlockFile = 1;

inline constexpr uint16_t kFlagSkipCount = 0x0001;
inline constexpr uint16_t kFlagComment = 0x0002;
inline constexpr uint16_t kFlagMultiVolume = 0x0800;
inline constexpr uint16_t kFlagAuthenticity = 0x1000;
inline constexpr uint16_t kFlagRecovery = 0x2000;
inline constexpr uint16_t kFlagLocked = 0x4000;
inline constexpr uint16_t kFlagSolid = 0x8000;
inline constexpr uint16_t kFlagContinuedFromPrevious = 0x1000;
inline constexpr uint16_t kFlagContinuesInNext = 0x2000;
inline constexpr uint16_t kFlagEncrypted = 0x4000;

// Fixed header bytes after the 4-byte prefix, up to the tail.
inline constexpr uint32_t kArchiveFixedSize = 27; // tail from block offset 31
inline constexpr uint32_t kFileFixedSize = 31;    // tail from block offset 35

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

// The header read last. The two layouts share storage and end at the same
// byte, which the comment decoder relies on for its capacity.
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

extern HeaderRecord g_header;

// The entry's name as a terminated ANSI string (valid after a file header).
// Even after a block of another type (a continuation that is no file
// header) it ends within the record: no header copy reaches the tails' last
// 14 bytes, and the comment decoder writes the record's last byte only as a
// terminator, so that byte is always zero.
inline const char* HeaderName() { return reinterpret_cast<const char*>(g_header.file.tail); }

// Reads the next header, first moving over the unread data of the block
// before. True: complete and its check value matched. False: end of file,
// a failed or short read, or a mismatch. With reportDamage true a mismatch
// and a header cut after its 4-byte prefix are reported as code 4, a failed
// read as code 6; fewer than 4 bytes left are the silent end. A header whose held bytes are fewer than its type
// needs (27 archive, 31 file, otherwise 3, or 7 with a skip count) counts
// as a mismatch. A file header's nameLength is lowered to the name bytes
// actually held, so name and terminator always lie within the tail.
bool ReadHeader(bool reportDamage);
