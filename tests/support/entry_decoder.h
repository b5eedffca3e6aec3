// Decodes every file entry of an archive through the plug-in's own layers
// (archive search, header reader, entry data stream), as the extraction
// driver does, without writing files. A RecordingHost must be installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedEntry {
    std::string name;
    std::vector<uint8_t> data;
    bool crcMatches = false;
};

struct DecodedArchive {
    bool opened = false;
    bool errorFlag = false; // the call's errorFlag after the last entry
    std::vector<DecodedEntry> entries;
};

DecodedArchive DecodeEntries(const std::string& path);
