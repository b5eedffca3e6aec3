// The copy of an entry's stored name that the listing and the extraction
// driver share.
#pragma once

#include <cstdint>

#include "core/header_record.h"

// Copies the header record's name into destination (capacity bytes): the
// first nameLength bytes, zeros after an earlier terminator, then a
// terminator. With keep false only the part after the last '\' is kept
// ('/' is no separator here). A name that does not fit with its terminator
// is cut to capacity - 1 bytes and the result is false; nothing is written
// beyond capacity. capacity must be at least 1.
bool BuildOutputName(const HeaderRecord& header, char* destination, uint32_t capacity, bool keep);
