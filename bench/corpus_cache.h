// The bench's cache directory: the corpus as files, its archives and its
// deflate streams, written once per corpus size and reused by later runs.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

inline constexpr uint32_t kListingEntries = 100000;

struct CachePaths {
    std::string directory;   // <cache>/corpus-<bytes>-v<version>
    std::string files;       // the corpus as a directory tree
    std::string compressed;  // method 1, one entry after another
    std::string solid;       // method 1, solid
    std::string stored;      // method 0
    std::string smallEntries; // kListingEntries stored entries
    std::string tiny;        // one small compressed entry: a baseline process
    std::string zlibStreams;
    std::string libdeflateStreams;
    uint64_t corpusBytes;
};

CachePaths CacheFor(const std::string& cacheRoot, uint64_t corpusBytes);

// Builds whatever is not complete yet (progress on stderr). False when a
// file cannot be written.
bool EnsureCache(const CachePaths& paths, int threads);

} // namespace bench
