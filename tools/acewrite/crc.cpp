/*
 * Runs zlib's crc32 between two inversions, so a returned value can be passed back as crc to
 * continue over the next bytes.
 */
#include "acewrite/crc.h"

#include <zlib.h>

namespace acewrite {

uint32_t ArchiveCrc(const void* data, size_t count, uint32_t crc) {
    const auto* bytes = static_cast<const Bytef*>(data);
    uLong value = ~crc & 0xFFFFFFFFu;
    while (count > 0) {
        // The piece is capped at 1 GiB because zlib's length is a uInt.
        uInt piece = count > (1u << 30) ? (1u << 30) : static_cast<uInt>(count);
        value = ::crc32(value, bytes, piece);
        bytes += piece;
        count -= piece;
    }
    return ~static_cast<uint32_t>(value);
}

} // namespace acewrite
