/*
 * Walks the chain of blocks in one volume and keeps a few facts from each file block. Each step
 * reads a 4-byte prefix (check value and header size), verifies the header bytes against it, then
 * seeks past header and data to the next prefix. A short read or failed check ends the walk
 * quietly, so the caller gets the facts gathered until then.
 */
#include "file_headers.h"

#include "services.h"

#include <cstdio>

namespace acehost {
namespace {

constexpr uint8_t kFileBlock = 1;
constexpr uint16_t kSkipCount = 0x0001; // the block's data length follows at offset 7

// Little-endian read; the caller must have checked that at + width lies within bytes.
uint32_t Get(const std::vector<uint8_t>& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

int Seek(std::FILE* file, uint64_t at) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<long long>(at), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(at), SEEK_SET);
#endif
}

} // namespace

std::vector<FileHeaderFacts> ReadFileHeaders(const std::string& path, uint64_t archiveStart) {
    std::vector<FileHeaderFacts> facts;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return facts;
    uint64_t at = archiveStart;
    std::vector<uint8_t> header;
    for (;;) {
        uint8_t prefix[4];
        if (Seek(file, at) != 0 || std::fread(prefix, 1, 4, file) != 4) break;
        size_t size = prefix[2] | prefix[3] << 8;
        header.resize(size);
        if (size < 3 || std::fread(header.data(), 1, size, file) != size) break;
        uint32_t check = ContinueCrc(0xFFFFFFFFu, header.data(), static_cast<uint32_t>(size)) & 0xFFFFu;
        if (check != static_cast<uint32_t>(prefix[0] | prefix[1] << 8)) break;
        // Offsets below count from the block's start; the header bytes start at 4.
        uint16_t flags = static_cast<uint16_t>(Get(header, 1, 2));
        // The length fills header[3] to header[6], hence the size check.
        uint64_t data = (flags & kSkipCount) && size >= 7 ? Get(header, 3, 4) : 0;
        if (header[0] == kFileBlock && size >= 31) {
            FileHeaderFacts entry;
            entry.crc32 = Get(header, 23 - 4, 4);
            entry.method = header[27 - 4];
            // The low four bits scale from 1 KiB: 5 gives 1 << 15, 32768 bytes.
            if (entry.method == 1) entry.dictionary = 1u << (10 + (Get(header, 29 - 4, 2) & 15));
            facts.push_back(entry);
        }
        at += 4 + size + data;
    }
    std::fclose(file);
    return facts;
}

} // namespace acehost
