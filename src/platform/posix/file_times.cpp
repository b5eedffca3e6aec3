// DOS date and time to FILETIME, and local file times to UTC.
#include <ctime>

#include "platform/platform.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1970 to the given date (proleptic Gregorian).
int64_t DaysFromEpoch(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

FILETIME ToFileTime(int64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return time;
}

int64_t Ticks(const FILETIME& time) {
    return static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
}

} // namespace

// Fails on a month, day, hour, minute or second out of range.
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* fileTime) {
    const int year = 1980 + (dosDate >> 9);
    const int month = (dosDate >> 5) & 15;
    const int day = dosDate & 31;
    const int hour = dosTime >> 11;
    const int minute = (dosTime >> 5) & 63;
    const int second = (dosTime & 31) * 2;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return FALSE;
    const int64_t seconds = DaysFromEpoch(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                            hour * 3600 + minute * 60 + second;
    *fileTime = ToFileTime((seconds + kSecondsFrom1601To1970) * kTicksPerSecond);
    return TRUE;
}

// The local time read as a calendar time and converted with the system's
// time zone rules for that moment.
BOOL LocalFileTimeToFileTime(const FILETIME* localTime, FILETIME* utcTime) {
    const int64_t ticks = Ticks(*localTime);
    const int64_t seconds = ticks / kTicksPerSecond - kSecondsFrom1601To1970;
    const int64_t fraction = ticks % kTicksPerSecond;
    const time_t asUtc = static_cast<time_t>(seconds);
    struct tm fields;
    if (gmtime_r(&asUtc, &fields) == nullptr) return FALSE;
    fields.tm_isdst = -1;
    const time_t utc = mktime(&fields);
    if (utc == static_cast<time_t>(-1) && seconds != -1) return FALSE;
    *utcTime = ToFileTime((static_cast<int64_t>(utc) + kSecondsFrom1601To1970) * kTicksPerSecond + fraction);
    return TRUE;
}
