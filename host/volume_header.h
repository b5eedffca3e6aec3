// The archive header of a volume as acehost reads it itself, before the
// plug-in gets the file: which volume of a set it is.
#pragma once

#include <cstdint>
#include <string>

namespace acehost {

struct VolumeHeader {
    bool found = false;       // an archive header with a matching check value
    bool multiVolume = false; // flag 0x0800
    int number = 0;           // the volume number (one byte: a set counts on modulo 256)
    size_t start = 0;         // where the archive header's block starts in the file
};

// The first archive header in the file's first bytes, found as the plug-in
// finds it: the signature, a block starting at or after the file's start,
// and a header check value that matches.
VolumeHeader FindVolumeHeader(const std::string& head);

} // namespace acehost
