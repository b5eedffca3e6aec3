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

// Copies name into the archive path. False when it does not fit (nothing is
// then written beyond the path's storage).
bool StoreArchivePath(const char* name);

bool OpenArchive(bool reportFailure);
bool LocateArchive();
void NextVolumeName();
bool OpenNextVolume();
bool SwitchVolume();
// Closes the open volume, if any.
void CloseArchive();

// The archive file's primitives, for ReadHeader and ReadPacked.
// ReadArchive: bytes delivered; *failed is set on an I/O error.
uint32_t ReadArchive(void* destination, uint32_t count, bool* failed);
void SkipArchive(uint32_t distance);
void SeekArchive(int64_t position);

uint32_t ReadPacked(uint8_t* destination, uint32_t count);
