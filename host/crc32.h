// acehost's own CRC-32 (the reflected polynomial 0xEDB88320), on the
// register as the plug-in's UpdateCrc service defines it: the value is
// neither inverted before nor after, so a result passed back in continues
// the computation and a count of 0 gives the register back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace acehost {

// The plain form: tables, eight bytes a step and the last bytes one at a
// time. What CPUs without carry-less multiplication run, and the reference
// the fast form must equal.
uint32_t Crc32Plain(uint32_t crc, const void* data, size_t count);

#if defined(__x86_64__) || defined(__i386__)
// The fast form: 128-bit lanes folded by carry-less multiplication
// (PCLMULQDQ), the last bytes by the plain form. Only where
// Crc32FoldingAvailable() says the CPU has it.
bool Crc32FoldingAvailable();
uint32_t Crc32Folding(uint32_t crc, const void* data, size_t count);
#endif

// The best form this CPU has.
uint32_t Crc32(uint32_t crc, const void* data, size_t count);

} // namespace acehost
