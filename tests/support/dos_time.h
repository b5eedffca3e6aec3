// MS-DOS date and time values as archives store them, and the moment such a
// value names when taken as local time, for tests of listed and extracted
// entry times.
#pragma once

#include <cstdint>
#include <ctime>

// The date in the high 16 bits; seconds in steps of two.
inline uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 |
                                 second / 2);
}

// The same moment as a time_t, by the C library's time zone rules.
inline std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}
