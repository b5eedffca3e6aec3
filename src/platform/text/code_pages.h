// The two 8-bit code pages of the plug-in's interface, each as a map to
// Unicode: OEM 437 (entry names and comments as stored) and ANSI 1252
// (every name a host sees). One set of tables for the POSIX platform layer
// and for acehost, so that both spell a name the same way. Independent of
// the operating system.
#pragma once

#include <cstdint>

// The Unicode code point of an OEM (437) byte. The lower half is ASCII,
// control bytes included (line ends in a comment, not DOS's glyphs).
char32_t OemToUnicode(uint8_t oem);

// The Unicode code point of an ANSI (1252) byte. The five bytes 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, as Windows' own conversion does, so every byte survives a
// round trip.
char32_t AnsiToUnicode(uint8_t ansi);

// The ANSI byte of a code point (the inverse of AnsiToUnicode), or -1 when
// 1252 has no such character.
int UnicodeToAnsi(char32_t codePoint);

// The ANSI byte Windows gives an OEM byte: the same character where 1252
// has it, else the look-alike of Windows' best-fit mapping (box drawing to
// + - and a broken bar, Greek letters to their Latin twins).
uint8_t OemByteToAnsi(uint8_t oem);
