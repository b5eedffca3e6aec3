/*
 * Locates the comment by arithmetic on the decoded header record and copies nothing, so the area's
 * start points into that record and holds only while it is unchanged.
 */
#include "archive/comment_area.h"

#include "archive/header.h"

namespace {
constexpr int32_t kSizeFieldBytes = 2;
} // namespace

bool FindCommentArea(HeaderRecord& header, CommentArea& area) {
    if ((header.headFlags & kFlagComment) == 0) return false;
    uint8_t* tail;
    int32_t variableBytes;
    int32_t tailSize;
    if (header.headType == kBlockArchive) {
        tail = header.archive.tail;
        variableBytes = header.archive.avSize;
        tailSize = static_cast<int32_t>(kArchiveTailSize);
    } else {
        tail = header.file.tail;
        variableBytes = header.file.nameLength;
        tailSize = static_cast<int32_t>(kFileTailSize);
    }
    // A 100-byte name leaves 2024 - 100 - 2 = 1922 bytes.
    area.capacity = tailSize - variableBytes - kSizeFieldBytes;
    // A variable part that leaves no room: its size field is not read, as
    // it may lie beyond the tail.
    if (area.capacity <= 0) return true;
    const uint8_t* sizeField = tail + variableBytes;
    area.start = tail + variableBytes + kSizeFieldBytes;
    area.packedLength = sizeField[0] | uint32_t{sizeField[1]} << 8;
    // Keeps the packed length inside the tail: after 20 AV bytes, a size of 3000 becomes 2005.
    if (area.packedLength > static_cast<uint32_t>(area.capacity))
        area.packedLength = static_cast<uint32_t>(area.capacity);
    return true;
}
