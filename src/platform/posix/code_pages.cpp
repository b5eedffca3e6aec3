// OemToCharA: 437 to 1252 byte by byte, through the shared code-page tables,
// where the two differ: both are ASCII in their lower half, which most
// names are made of.
#include "platform/platform.h"
#include "platform/text/code_pages.h"

BOOL OemToCharA(const char* source, char* destination) {
    if (source == nullptr || destination == nullptr) return FALSE;
    for (;; ++source, ++destination) {
        uint8_t oem = static_cast<uint8_t>(*source);
        *destination = static_cast<char>(oem < 0x80 ? oem : OemByteToAnsi(oem));
        if (oem == 0) return TRUE;
    }
}
