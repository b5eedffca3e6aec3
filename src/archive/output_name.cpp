#include "archive/output_name.h"

#include <cstring>

bool BuildOutputName(const HeaderRecord& header, char* destination, uint32_t capacity, bool keep) {
    const char* name = HeaderName(header);
    const uint32_t length = header.file.nameLength; // name[length] is the terminator ReadHeader wrote
    uint32_t start = 0;
    if (!keep) {
        // The last '\' of the name as a string, before any earlier terminator.
        for (uint32_t i = 0; i < length && name[i] != 0; ++i)
            if (name[i] == '\\') start = i + 1;
    }
    uint32_t count = length - start;
    const bool fits = count < capacity;
    if (!fits) count = capacity - 1;
    // The string's bytes, then zeros from its terminator up to count, and one more.
    const size_t text = strnlen(name + start, count);
    std::memcpy(destination, name + start, text);
    std::memset(destination + text, 0, count - text + 1);
    return fits;
}
