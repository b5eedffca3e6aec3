// OemToCharA: 437 to 1252 byte by byte, through the shared code-page tables.
#include "platform/platform.h"
#include "platform/text/code_pages.h"

BOOL OemToCharA(const char* source, char* destination) {
    if (source == nullptr || destination == nullptr) return FALSE;
    for (;; ++source, ++destination) {
        uint8_t oem = static_cast<uint8_t>(*source);
        *destination = static_cast<char>(OemByteToAnsi(oem));
        if (oem == 0) return TRUE;
    }
}
