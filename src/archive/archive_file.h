// The open archive file, the archive search, volume names and the one
// source of packed bytes (ReadPacked), which follows an entry across volumes.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr uint32_t kArchivePathSize = 512;
inline constexpr uint32_t kSearchLimit = 131072; // the archive header lies in the first 128 KiB
inline constexpr uint32_t kSearchWindow = 1024;
inline constexpr uint32_t kSearchStep = 512;

// The name of the volume that is or was last open; outlives calls.
extern char g_archivePath[kArchivePathSize];
// The open volume, or INVALID_HANDLE_VALUE.
extern HANDLE g_archiveFile;
// Flag 0x8000 of the archive header found last.
extern bool g_solid;

// Copies name into the archive path. False, leaving the path as it was,
// when the name with its terminator does not fit the 512 bytes.
bool StoreArchivePath(const char* name);

// Opens the archive path and locates the archive header: true with the
// file positioned after it and the header record holding it. A file that
// cannot be opened is reported (code 1) whatever reportFailure says.
bool OpenArchive(bool reportFailure);
bool LocateArchive();
// Rewrites the archive path to the following volume's name, in place.
void NextVolumeName();
// The number a volume name carries by that rule: 0..99 for .C00...C99,
// 100..999 for .100....999, -1 for a name that carries none (a.ace). The
// following volume is this number plus 1.
int VolumeNumber(const char* path);
// The last number the rule names a volume by: after .999 its names come
// round to ones a set has used already.
inline constexpr int kLastVolumeNumber = 999;
bool SwitchVolume();
// Closes the open volume, if any.
void CloseArchive();

// The archive file's primitives, for ReadHeader and ReadPacked.
// ReadArchive: bytes delivered; *failed is set on an I/O error.
uint32_t ReadArchive(void* destination, uint32_t count, bool* failed);
void SkipArchive(uint32_t distance);
void SeekArchive(int64_t position);
// Size of the open file; 0 when it cannot be told.
int64_t ArchiveSize();

// The next count packed bytes of the current entry, across volumes; the
// number actually read (fewer at the entry's end, a declined or missing
// volume, a failed or short read, or with errorFlag set).
uint32_t ReadPacked(uint8_t* destination, uint32_t count);
