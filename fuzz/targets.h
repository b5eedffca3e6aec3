// The fuzz targets' bodies, shared by the libFuzzer programs and by the
// regression test that replays every kept input. Each returns 0; a broken
// property aborts.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the archive files of an input lie: up to two volumes, each [begin, end).
struct InputVolumes {
    size_t begin[2];
    size_t end[2];
    int count;
};

// Open, GetListItem until 0, Close on the input as an archive file.
int FuzzListing(const uint8_t* data, size_t size);
// Extract: the first byte chooses test or write mode, paths, which entries
// are selected or refused, a second volume and an abort; the rest is the archive.
int FuzzExtract(const uint8_t* data, size_t size);
// GetComment: the first two bytes choose the host's buffer size.
int FuzzComment(const uint8_t* data, size_t size);
// The entry data stream alone: a 6-byte preamble (unpacked size, method and
// parameters) and the packed bytes.
int FuzzDecoder(const uint8_t* data, size_t size);
// The decoder's fast form against its plain form on the same stream, call by
// call: a count of calls, their limits, then the packed bytes.
int FuzzForms(const uint8_t* data, size_t size);

// The archive files within an input of the listing, extract and comment targets.
InputVolumes ListingVolumes(const uint8_t* data, size_t size);
InputVolumes ExtractVolumes(const uint8_t* data, size_t size);
InputVolumes CommentVolumes(const uint8_t* data, size_t size);
