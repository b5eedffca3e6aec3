// The entry data stream: the unpacked bytes of the current file entry,
// chunk by chunk, with the running CRC through the host.
#pragma once

#include <cstdint>

inline constexpr uint8_t kMethodStored = 0;
inline constexpr uint8_t kMethodLz77 = 1;
// The longest match, kept free below a compressed read's count so that its
// last symbol always fits.
inline constexpr uint32_t kMatchReserve = 259;
inline constexpr uint32_t kStoredPiece = 1024; // packed bytes per read of a stored entry
inline constexpr uint32_t kMaxReadCount = 32768;

struct EntryStream {
    // Unpacked bytes not yet delivered. Unsigned, so entries of 2 GiB and
    // more decode; a damaged stream still stops once it reaches 0.
    uint32_t remaining;
    uint32_t runningCrc;
    // The method of the header the entry started with. A continuation
    // header in the next volume replaces the header record, and nothing
    // checks that it continues the same entry: were its method followed,
    // a stored start could go on through a bit reader never started.
    uint8_t method;
};

extern EntryStream g_entry;

// Prepares the entry in the header record; may report 9 or 5 and set errorFlag.
void StartEntryData();
// Bytes placed at buffer (count above 259, at most 32768); 0 at the end.
uint32_t ReadEntryData(uint8_t* buffer, uint32_t count);
uint32_t ReadStored(uint8_t* buffer, uint32_t count);
uint32_t ReadCompressed(uint8_t* buffer, uint32_t count);
