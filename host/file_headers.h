// What the plug-in's list items do not carry about an entry (its CRC-32,
// method and dictionary size), read by acehost itself from the file
// headers of one volume, in the order the listing gives the entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace acehost {

struct FileHeaderFacts {
    uint32_t crc32 = 0;      // as stored: the register without its final inversion
    uint8_t method = 0;      // 0 stored, 1 LZ77; others are refused by the plug-in
    uint32_t dictionary = 0; // bytes, for method 1; 0 otherwise
};

// The file headers of the volume at path (command-line text form), from
// the archive header at archiveStart on, until the first block whose
// check value does not match or the end of the file. Empty when the file
// cannot be read.
std::vector<FileHeaderFacts> ReadFileHeaders(const std::string& path, uint64_t archiveStart);

} // namespace acehost
