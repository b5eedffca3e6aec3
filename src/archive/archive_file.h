// The open archive file of a call state, the archive search, volume names
// and the one source of packed bytes (ReadPacked), which follows an entry
// across volumes.
#pragma once

#include <cstdint>

#include "core/call_state.h"

inline constexpr uint32_t kSearchLimit = 131072; // the archive header lies in the first 128 KiB
inline constexpr uint32_t kSearchWindow = 1024;
inline constexpr uint32_t kSearchStep = 512;

// The position of the archive header's signature in head (the first
// headLength bytes of a file), or -1.
int64_t FindSignature(const uint8_t* head, int32_t headLength);

// Copies name into path (kArchivePathSize bytes). False, leaving the path
// as it was, when the name with its terminator does not fit.
bool StoreArchivePath(char* path, const char* name);
// Rewrites path (kArchivePathSize bytes) to the following volume's name, in place.
void NextVolumeName(char* path);

// Opens the archive path and locates the archive header: true with the
// file positioned after it and the header record holding it. A file that
// cannot be opened is reported (code 1) whatever reportFailure says.
bool OpenArchive(CallState& call, bool reportFailure);
bool LocateArchive(CallState& call);
// The number a volume name carries by that rule: 0..99 for .C00...C99,
// 100..999 for .100....999, -1 for a name that carries none (a.ace). The
// following volume is this number plus 1.
int VolumeNumber(const char* path);
// The last number the rule names a volume by: after .999 its names come
// round to ones a set has used already.
inline constexpr int kLastVolumeNumber = 999;
bool SwitchVolume(CallState& call);
// Closes the open volume, if any.
void CloseArchive(CallState& call);

// The archive file's primitives, for the search, ReadHeader and ReadPacked,
// through the call state's read-ahead (archive_reads.cpp).
// ResetReadAhead: for a volume just opened; nothing of the one before is held.
// ReadArchive: bytes delivered (fewer only at the end of the file); on an
// I/O error 0, with *failed set.
void ResetReadAhead(CallState& call);
uint32_t ReadArchive(CallState& call, void* destination, uint32_t count, bool* failed);
// ViewArchive: the next count bytes where the read-ahead holds them all,
// and the lead bytes before them, the next count consumed; false, touching
// nothing, when it does not.
bool ViewArchive(CallState& call, uint32_t count, uint32_t lead, const uint8_t** bytes);
void SkipArchive(CallState& call, uint32_t distance);
void SeekArchive(CallState& call, int64_t position);
// Size of the open file; 0 when it cannot be told.
int64_t ArchiveSize(CallState& call);

// The next count packed bytes of the current entry, across volumes; the
// number actually read (fewer at the entry's end, a declined or missing
// volume, a failed or short read, or with errorFlag set).
uint32_t ReadPacked(CallState& call, uint8_t* destination, uint32_t count);
// The same bytes left in the read-ahead, *bytes pointing at them until the
// archive is read again, with the lead bytes of the file before them held
// too: count, or 0 (nothing consumed) when they are not all held, or they
// end this volume's part of an entry that continues.
uint32_t ViewPacked(CallState& call, uint32_t count, uint32_t lead, const uint8_t** bytes);
