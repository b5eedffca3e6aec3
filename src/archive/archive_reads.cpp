// The archive file's reads and moves, through the call state's read-ahead:
// the archive search, every header and the packed data of stored entries
// come in small pieces, which a copy out of one buffer serves far more
// cheaply than a ReadFile each. Moves within the file only set the reader's
// position; the handle is moved when a read needs the file there.
//
// The archive is opened shared for writing, so another process may change
// it while it is read: bytes already held are then served as they were
// when they were read, as if that read had been the caller's. Every header
// and entry is checked by its CRC, so bytes that change under the reader
// are found as damage, as a change between two unbuffered reads would be.
// The end of the file is never kept: a read beyond the held bytes asks the
// file again, and sees what was appended.
#include <algorithm>
#include <cstring>

#include "archive/archive_file.h"

namespace {

// count bytes from the reader's position straight from the file into
// destination: the bytes read, with *failed set when the handle could not
// be moved there or the read failed.
uint32_t ReadFromFile(CallState& call, uint8_t* destination, uint32_t count, bool* failed) {
    ReadAhead& ahead = call.readAhead;
    if (ahead.filePosition != ahead.position) {
        LARGE_INTEGER move;
        move.QuadPart = ahead.position;
        if (!SetFilePointerEx(call.archiveFile, move, nullptr, FILE_BEGIN)) {
            ahead.filePosition = kUnknownPosition;
            *failed = true;
            return 0;
        }
        ahead.filePosition = ahead.position;
    }
    DWORD done = 0;
    if (!ReadFile(call.archiveFile, destination, count, &done, nullptr)) {
        // Where a failed read leaves the handle is not told.
        ahead.filePosition = kUnknownPosition;
        *failed = true;
        return 0;
    }
    ahead.filePosition += done;
    return done;
}

} // namespace

void ResetReadAhead(CallState& call) {
    ReadAhead& ahead = call.readAhead;
    ahead.held = 0;
    ahead.start = 0;
    ahead.position = 0;
    ahead.filePosition = 0; // a handle just opened stands at the start
    ahead.skipped = 0;
}

// With no volume open (a volume change failed) there is nothing to read,
// which is no I/O error. A refill that fails fails the read that needed
// it, as the read itself would have failed at the file.
uint32_t ReadArchive(CallState& call, void* destination, uint32_t count, bool* failed) {
    *failed = false;
    if (call.archiveFile == INVALID_HANDLE_VALUE) return 0;
    ReadAhead& ahead = call.readAhead;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    while (done < count) {
        const int64_t end = ahead.start + ahead.held;
        if (ahead.position >= ahead.start && ahead.position < end) {
            const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count - done, end - ahead.position));
            std::memcpy(out + done, ahead.bytes + (ahead.position - ahead.start), n);
            ahead.position += n;
            done += n;
            continue;
        }
        if (count - done >= ahead.capacity) {
            // A read as large as the buffer goes straight to the caller.
            const uint32_t n = ReadFromFile(call, out + done, count - done, failed);
            ahead.position += n;
            done += n;
            break;
        }
        const uint32_t refill = ahead.skipped >= kJumpRefillSize ? std::min(ahead.capacity, kJumpRefillSize)
                                                                 : ahead.capacity;
        ahead.skipped = 0;
        ahead.start = ahead.position;
        ahead.held = ReadFromFile(call, ahead.bytes, refill, failed);
        if (ahead.held == 0) break; // the end of the file, or a failure
    }
    // On a failure nothing counts as delivered, as with ReadFile.
    return *failed ? 0 : done;
}

bool ViewArchive(CallState& call, uint32_t count, uint32_t lead, const uint8_t** bytes) {
    ReadAhead& ahead = call.readAhead;
    if (call.archiveFile == INVALID_HANDLE_VALUE || ahead.position - lead < ahead.start ||
        ahead.start + ahead.held - ahead.position < int64_t{count})
        return false;
    *bytes = ahead.bytes + (ahead.position - ahead.start);
    ahead.position += count;
    return true;
}

// Forward only: distance is unsigned, so 2^31 and more never move back.
// A move that stays within the held bytes leaves the next refill whole:
// the reads after it go on from there.
void SkipArchive(CallState& call, uint32_t distance) {
    if (call.archiveFile == INVALID_HANDLE_VALUE) return;
    ReadAhead& ahead = call.readAhead;
    ahead.position += distance;
    ahead.skipped = ahead.position < ahead.start + ahead.held ? 0 : distance;
}

void SeekArchive(CallState& call, int64_t position) {
    call.readAhead.position = position;
    call.readAhead.skipped = 0;
}
