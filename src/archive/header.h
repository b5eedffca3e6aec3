// Block headers: their types, flags and fixed sizes, and ReadHeader, which
// reads, verifies (through the host's CRC) and decodes the next header of
// the open archive file into the call state's header record.
#pragma once

#include <cstdint>

#include "core/call_state.h"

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

// Reads the next header, first moving over the unread data of the block
// before. True: complete and its check value matched. False: end of file,
// a failed or short read, or a mismatch. With reportDamage true a mismatch
// and a header cut after its 4-byte prefix are reported as code 4, a failed
// read as code 6; fewer than 4 bytes left are the silent end. A header whose held bytes are fewer than its type
// needs (27 archive, 31 file, otherwise 3, or 7 with a skip count) counts
// as a mismatch. A file header's nameLength is lowered to the name bytes
// actually held, so name and terminator always lie within the tail.
bool ReadHeader(CallState& call, bool reportDamage);
