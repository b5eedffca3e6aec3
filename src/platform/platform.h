// The platform layer: the Windows functions the plug-in calls, by their
// Windows names. On Windows this is <windows.h> itself; elsewhere a small
// POSIX implementation (posix/) gives them Windows' observable behaviour:
// ANSI (code page 1252) names with '\' separators, 64-bit positions, an
// I/O error told apart from the end of a file, local DOS times to UTC.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#else

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using HANDLE = void*;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Only QuadPart is used by the plug-in.
struct LARGE_INTEGER {
    int64_t QuadPart;
};

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x200000;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD FILE_TYPE_UNKNOWN = 0;
inline constexpr DWORD FILE_TYPE_DISK = 1;
inline constexpr DWORD FILE_TYPE_CHAR = 2;
inline constexpr DWORD FILE_TYPE_PIPE = 3;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t{0});

// Files. Names are ANSI (1252) with '\' or '/' as separators.
HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
// FALSE only on an I/O error; the end of the file is TRUE with fewer bytes.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done, void* overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
DWORD GetFileType(HANDLE file);
BOOL CloseHandle(HANDLE file);

// Directories and attributes.
BOOL CreateDirectoryA(const char* name, void* security);
// As Windows does for a symbolic link: the link's own attributes, the
// reparse point bit (0x400) and, when it leads to a directory, 0x10.
DWORD GetFileAttributesA(const char* name);
BOOL SetFileAttributesA(const char* name, DWORD attributes);
BOOL DeleteFileA(const char* name);

// Times.
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* fileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localTime, FILETIME* utcTime);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// Code pages: OEM 437 to ANSI 1252, in place when source == destination.
// A character 1252 lacks becomes the look-alike Windows puts there (its
// best-fit mapping: box drawing to + - and a broken bar, Greek to Latin).
BOOL OemToCharA(const char* source, char* destination);

#endif

// Memory, in both builds: a failed request is an empty result.
void* AllocateMemory(size_t size);
void FreeMemory(void* block);
