// CreateOutput and the finishing of output files.
#include "extract/output_file.h"

#include <algorithm>
#include <cstring>

#include "archive/entry_time.h"
#include "core/host_calls.h"
#include "core/report_codes.h"
#include "extract/device_names.h"
#include "extract/name_parts.h"

namespace {

// Output goes only below the current directory: a name is refused when it
// is absolute (a leading separator, or a drive letter's ':' as its second
// character) or when one of its parts is "..". Both separators count in
// both builds, since Windows takes either and the POSIX layer maps '\' to
// '/', so no name can turn absolute or climb out after that mapping.
bool LeavesCurrentDirectory(const char* name) {
    if (IsSeparator(name[0])) return true;
    if (name[0] != '\0' && name[1] == ':') return true;
    const char* part = name;
    for (const char* c = name;; ++c) {
        if (*c == '\0' || IsSeparator(*c)) {
            if (c - part == 2 && part[0] == '.' && part[1] == '.') return true;
            if (*c == '\0') return false;
            part = c + 1;
        }
    }
}

// Windows gives a file or directory it makes the archive or directory
// attribute, which is what most entries hold, and setting attributes opens
// the file by its name (under wine three requests to its server, more than
// the rest of a small file's output), so there they are read back first.
// The POSIX layer compares them itself, keeping only read-only.
#if defined(_WIN32)
constexpr bool kAttributesReadBack = true;
#else
constexpr bool kAttributesReadBack = false;
#endif

// A directory entry: made, or found already in place. Its attributes are
// set either way; something else of that name (a file) is no directory and
// is reported rather than given the directory's attributes. A link in its
// place is reported too: the entries below it would be made through it,
// and nobody was asked about replacing it. Where nothing has the name the
// directory is simply made (no link can be in the way of that); only what
// is there already is looked at.
void CreateOutputDirectory(CallState& call, const char* name, uint32_t attributes) {
    if (!CreateDirectoryA(name, nullptr)) {
        DWORD existing = GetFileAttributesA(name);
        const bool directory = existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!directory || LinkAttributes(existing)) {
            HostReport(call, kReportCreateFailed, name);
            return;
        }
    }
    SetOutputAttributes(name, attributes);
}

// A link where the file is to be made is replaced, never followed: once
// the host has allowed the output, the link itself is removed. A link to a
// directory cannot be removed as a file is (on Windows), so it stays and
// the entry is refused.
bool RemoveLinkInPlace(const char* name) {
    bool toDirectory = false;
    if (!IsLink(name, &toDirectory)) return true;
    return !toDirectory && DeleteFileA(name);
}

void WriteToFile(CallState& call, HANDLE file, const uint8_t* bytes, uint32_t count) {
    DWORD written = 0;
    if (!WriteFile(file, bytes, count, &written, nullptr) || written != count) Fail(call, kReportWriteFailed, nullptr);
}

// Opened for writing only, others allowed to read and write it meanwhile.
// CREATE_NEW acts on a link in the name's place itself, not on what it
// leads to: Windows would otherwise follow a link whose target does not
// exist and make that target, wherever it lies; so the link has the name,
// the call fails, and the caller replaces the link.
HANDLE CreateOutputFile(const char* name, DWORD disposition) {
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (disposition == CREATE_NEW ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, flags,
                       nullptr);
}

} // namespace

HANDLE CreateOutput(CallState& call, const char* name, uint32_t attributes, CheckedDirectories& checked) {
    // Windows opens the device for a name like nul or com1.txt, wherever it
    // stands, instead of making a file.
    if (LeavesCurrentDirectory(name) || (kDeviceNames && NamesDevice(name))) {
        HostReport(call, kReportCreateFailed, name);
        return INVALID_HANDLE_VALUE;
    }
    HostAnnounceOutput(call, name);
    // Looked at after the host has heard of the output, since it may make
    // the directories then. A link on the way is not replaced by a directory
    // (what it leads to may be the user's own), the entry is refused.
    if (ParentIsLink(name, checked)) {
        HostReport(call, kReportCreateFailed, name);
        return INVALID_HANDLE_VALUE;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        CreateOutputDirectory(call, name, attributes);
        return INVALID_HANDLE_VALUE;
    }
    // The whole 32-bit answer counts: 67 with upper bits set allows the file.
    int32_t answer = HostConfirmOutput(call, name, call.header.file.unpackedSize, call.header.file.fileTime);
    if (answer == kConfirmCancel) {
        HostCancelNotice(call);
        return INVALID_HANDLE_VALUE;
    }
    if (answer == kConfirmNo) return INVALID_HANDLE_VALUE;

    // A name nothing has yet is made as a new file, which no link can be
    // in the way of; only a name taken already (or a failure) is looked at
    // and the file replaced. That saves looking up a missing name twice,
    // the dearest lookup under wine (it reads the directory).
    HANDLE file = CreateOutputFile(name, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) {
        if (!RemoveLinkInPlace(name)) {
            HostReport(call, kReportCreateFailed, name);
            return INVALID_HANDLE_VALUE;
        }
        file = CreateOutputFile(name, CREATE_ALWAYS);
    }
    if (file == INVALID_HANDLE_VALUE) {
        HostReport(call, kReportCreateFailed, name);
        return INVALID_HANDLE_VALUE;
    }
    if (GetFileType(file) == FILE_TYPE_CHAR) {
        HostReport(call, kReportCreateFailed, name);
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

uint8_t* OutputRoom(CallState& call, HANDLE file, uint32_t count) {
    OutputBuffer& output = call.output;
    if (output.capacity < count) return call.outputChunk;
    if (output.capacity - output.held < count) FlushOutput(call, file);
    return output.bytes + output.held;
}

// The buffer is filled up before it goes out, so that the file gets whole
// buffers.
void WriteOutput(CallState& call, HANDLE file, const uint8_t* bytes, uint32_t count) {
    OutputBuffer& output = call.output;
    if (output.capacity > 0 && bytes == output.bytes + output.held && count <= output.capacity - output.held) {
        output.held += count; // made in place (OutputRoom)
        if (output.held == output.capacity) FlushOutput(call, file);
        return;
    }
    while (count > 0) {
        if (output.held == 0 && count >= output.capacity) {
            WriteToFile(call, file, bytes, count);
            return;
        }
        const uint32_t n = std::min(count, output.capacity - output.held);
        std::memcpy(output.bytes + output.held, bytes, n);
        output.held += n;
        bytes += n;
        count -= n;
        if (output.held == output.capacity) FlushOutput(call, file);
    }
}

void FlushOutput(CallState& call, HANDLE file) {
    OutputBuffer& output = call.output;
    if (output.held == 0) return;
    WriteToFile(call, file, output.bytes, output.held);
    output.held = 0;
}

void SetOutputTime(const HeaderRecord& header, HANDLE file) {
    FILETIME utc;
    if (EntryTimeToFileTime(header.file.fileTime, &utc)) SetFileTime(file, nullptr, nullptr, &utc);
}

void SetOutputAttributes(const char* name, uint32_t attributes) {
    if (kAttributesReadBack && GetFileAttributesA(name) == attributes) return;
    SetFileAttributesA(name, attributes);
}

void RemoveOutput(const char* name) {
    // Windows refuses to delete a read-only file; the attributes were
    // already set, so clear them first.
    SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(name);
}
