// The yardsticks: the corpus as raw deflate streams at level 6, decoded by
// zlib's inflate and by libdeflate, each followed by the same CRC as the
// plug-in's entries get, so that all three do the same work per byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "corpus.h"

namespace bench {

enum class DeflateLibrary { Zlib, Libdeflate };

struct DeflateStream {
    uint32_t unpackedSize;
    uint32_t crc; // CRC-32 of the unpacked bytes (zlib's convention)
    Bytes packed;
};

// Each file compressed on its own at level 6 by the given library.
std::vector<DeflateStream> CompressCorpus(const std::vector<CorpusFile>& files, DeflateLibrary library, int threads);

bool WriteStreams(const std::string& path, const std::vector<DeflateStream>& streams);
bool ReadStreams(const std::string& path, std::vector<DeflateStream>& streams);

struct DecodeTotals {
    uint64_t bytes = 0;
    uint32_t crcMismatches = 0;
    uint32_t failures = 0;
    uint32_t crc = 0; // of the last stream or file read
};

// Decodes every stream into one reused buffer and checks its CRC.
DecodeTotals InflateCorpus(const std::vector<DeflateStream>& streams);
DecodeTotals LibdeflateCorpus(const std::vector<DeflateStream>& streams);

// Reads the file in 64 KiB pieces and runs the CRC over them: the plain
// way to get checked bytes off a file, the yardstick of stored entries.
DecodeTotals ReadAndCrc(const std::string& path);

// The CRC-32 of the corpus' checks (libdeflate, hardware carry-less
// multiplication where the CPU has it); crc is zlib's convention.
uint32_t FastCrc32(uint32_t crc, const void* data, size_t count);

} // namespace bench
