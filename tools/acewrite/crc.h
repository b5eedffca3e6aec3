// The check values archives carry: the reflected CRC-32 register started
// at 0xFFFFFFFF, without final inversion (zlib's crc32 inverted).
#pragma once

#include <cstddef>
#include <cstdint>

namespace acewrite {

uint32_t ArchiveCrc(const void* data, size_t count, uint32_t crc = 0xFFFFFFFFu);

} // namespace acewrite
