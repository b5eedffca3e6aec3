/*
 * Drives the plug-in's exports through one complete listing and gathers the results. Items and
 * details are appended in pairs, so equal indexes belong together.
 */
#include "support/listing.h"

#include <cstring>

#include "support/archive_files.h"

Listing ListArchive(const std::string& path) { return ListArchive(path, HeadBytes(path)); }

Listing ListArchive(const std::string& path, const std::vector<uint8_t>& head) {
    Listing listing;
    listing.openResult = Open(path.c_str(), head.data(), static_cast<int32_t>(head.size()));
    // A failed Open returns at once, without Close, and leaves info zeroed.
    if (listing.openResult == 0) return listing;
    for (;;) {
        ListItem item;
        ListItemDetails details;
        // Both records are cleared for each call, so no field carries over from the item before.
        std::memset(&item, 0, sizeof item);
        std::memset(&details, 0, sizeof details);
        if (GetListItem(&item, &details) == 0) break;
        listing.items.push_back(item);
        listing.details.push_back(details);
    }
    Close(&listing.info);
    return listing;
}

std::vector<std::string> ItemNames(const Listing& listing) {
    std::vector<std::string> names;
    for (const ListItem& item : listing.items) names.emplace_back(item.itemName);
    return names;
}
