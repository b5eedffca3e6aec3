// Decodes every file entry of an archive the way the extraction driver
// does (headers through ReadHeader, each entry through StartEntry and
// ReadEntryData), without writing anything, so that the decoder can be
// tested end to end on files written by acewrite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedEntry {
    std::string name;
    std::vector<uint8_t> data;
    std::vector<uint32_t> reads; // what each ReadEntryData returned, the final 0 included
    uint32_t readsInPlace = 0;   // reads whose bytes were left where they lay (inPlace)
    uint32_t runningCrc = 0;
    uint32_t crc32 = 0;   // the header's
    bool refused = false; // StartEntry set errorFlag
    bool decoded = false; // read until ReadEntryData returned 0
    bool damaged = false; // stopped by the decoder as damaged: fails whatever its CRC
    bool CrcMatches() const { return decoded && !damaged && runningCrc == crc32; }
};

struct DecodedArchive {
    bool opened = false;
    bool errorFlag = false; // at the end of the walk
    std::vector<DecodedEntry> entries;
};

// Prepares a call state, opens the archive (the first volume), decodes every
// file entry with reads of `count` bytes, then closes and releases. A host
// must be installed. After errorFlag is set, later entries are listed but not
// decoded, as in an extraction. inPlace: through ReadEntryBytes, as the
// extraction driver reads, taking each piece where it is left.
DecodedArchive DecodeArchive(const std::string& path, uint32_t count = 2048, bool inPlace = false);
