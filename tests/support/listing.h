// A whole listing through the exports: Open, GetListItem until 0, Close.
#pragma once

#include <acereader/plugin.h>

#include <cstdint>
#include <string>
#include <vector>

struct Listing {
    int32_t openResult = 0;
    std::vector<ListItem> items;
    std::vector<ListItemDetails> details;
    ArchiveInfo info{}; // filled only when Open succeeded
};

// head: the host's head bytes; by default the file's first 4096 bytes.
Listing ListArchive(const std::string& path);
Listing ListArchive(const std::string& path, const std::vector<uint8_t>& head);
// The names of the listed items.
std::vector<std::string> ItemNames(const Listing& listing);
