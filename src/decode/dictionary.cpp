// Block moves into and out of the dictionary ring, in at most two pieces
// per pass around the ring.
#include "decode/dictionary.h"

#include <cstring>

void AppendToDictionary(Dictionary& ring, const uint8_t* source, uint32_t count) {
    while (count > 0) {
        uint32_t piece = ring.size - ring.position;
        if (piece > count) piece = count;
        std::memcpy(ring.data + ring.position, source, piece);
        NoteWritten(ring, ring.position + piece);
        ring.position = (ring.position + piece) & ring.mask;
        source += piece;
        count -= piece;
    }
}

void ClearUnwritten(Dictionary& ring, uint32_t start, uint32_t count) {
    const uint32_t end = ring.size - start < count ? ring.size : start + count;
    if (end <= ring.written) return; // a wrapped part lies below start, so below written
    std::memset(ring.data + ring.written, 0, end - ring.written);
    ring.written = end;
}

void CopyFromDictionary(const Dictionary& ring, uint32_t start, uint32_t count, uint8_t* destination) {
    uint32_t first = ring.size - start;
    if (first > count) first = count;
    std::memcpy(destination, ring.data + start, first);
    std::memcpy(destination + first, ring.data, count - first);
}
