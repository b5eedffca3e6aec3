// The bench corpus: half text (prose, source code, logs), half binary
// (machine-code-like, records, samples, incompressible), generated from a
// fixed seed so that every machine and every run measures the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

struct CorpusFile {
    std::string name; // relative path, '/' separated
    Bytes data;
};

// Files sorted by name, totalling exactly totalBytes (half of them text).
std::vector<CorpusFile> GenerateCorpus(uint64_t totalBytes);

// The archive of many small entries for the listing figure: count stored
// entries of 0 to 255 bytes in a few hundred directories.
std::vector<CorpusFile> GenerateSmallEntries(uint32_t count);

} // namespace bench
