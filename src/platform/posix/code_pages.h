// The two 8-bit code pages the plug-in meets: OEM 437 (entry names) and
// ANSI 1252 (everything the host sees), each as a map to Unicode.
#pragma once

#include <cstdint>

// The Unicode code point of an ANSI (1252) byte. The five bytes 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, as Windows' own conversion does, so every byte survives a
// round trip.
char32_t AnsiToUnicode(uint8_t ansi);
