/*
 * Splits the stored value into date and time words, converting to UTC only if they decode.
 */
#include "archive/entry_time.h"

bool EntryTimeToFileTime(uint32_t dosTime, FILETIME* utc) {
    FILETIME local;
    return DosDateTimeToFileTime(static_cast<WORD>(dosTime >> 16), static_cast<WORD>(dosTime & 0xFFFFu), &local) &&
           LocalFileTimeToFileTime(&local, utc);
}
