// The plug-in's own paths, measured in this process: every entry of an
// archive through StartEntryData / ReadEntryBytes (the loop the extraction
// driver runs, without output files), and a listing through the exports.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Hands the plug-in this program's services: the CRC through libdeflate,
// reports counted and the first few printed. Call once before the passes.
void InstallBenchHost();

struct EntryPass {
    uint64_t bytes = 0;     // unpacked bytes delivered
    uint32_t entries = 0;
    uint32_t crcMismatches = 0;
    uint32_t reports = 0;   // ReportError calls
    bool opened = false;
};

// Decodes every file entry of the archive in order (a solid archive needs
// them all), checking each entry's CRC as the driver does.
EntryPass DecodeArchive(const std::string& path);

struct ListingPass {
    uint32_t entries = 0;
    uint64_t allocations = 0; // memory requests between Open's return and Close
    bool opened = false;
};

ListingPass ListArchive(const std::string& path);

} // namespace bench
