#include "archive/output_name.h"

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
    bool ended = false;
    for (uint32_t i = 0; i < count; ++i) {
        ended = ended || name[start + i] == 0;
        destination[i] = ended ? 0 : name[start + i];
    }
    destination[count] = 0;
    return fits;
}
