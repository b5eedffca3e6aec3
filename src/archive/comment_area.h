// Where a header keeps its comment: after the variable part of the tail
// (the AV bytes of an archive header, the name of a file header) comes a
// 2-byte size field, then the packed comment, which the comment decoder
// decodes in place up to the end of the tail.
#pragma once

#include <cstdint>

#include "core/header_record.h"

struct CommentArea {
    // Bytes from start to the end of the tail; 0 or less when the variable
    // part leaves no room, and then start and packedLength are not set.
    int32_t capacity;
    uint8_t* start;
    uint32_t packedLength; // the size field, at most capacity
};

// False when the header has no comment (flag 0x0002 clear).
bool FindCommentArea(HeaderRecord& header, CommentArea& area);
