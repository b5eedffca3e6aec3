// Times: DOS date and time to FILETIME, local time to UTC, and the
// last-write time of an open file.
#include <ctime>
#include <sys/stat.h>

#include "platform/platform.h"
#include "platform/posix/handles.h"
#include "platform/posix/zone_offsets.h"

namespace {

// FILETIME counts 100 ns ticks from 1601-01-01 00:00 UTC.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsPerDay = 86'400;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochSeconds = 11'644'473'600;

int64_t Ticks(const FILETIME& time) {
    return static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

FILETIME FromTicks(int64_t ticks) {
    uint64_t value = static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Floor division, for times before 1970.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int64_t year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2;
    int64_t era = FloorDiv(year, 400);
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

// The date of a day counted from 1970-01-01.
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
    days += 719'468;
    int64_t era = FloorDiv(days, 146'097);
    int64_t dayOfEra = days - era * 146'097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

// A FILETIME value of 0 leaves that time unchanged on Windows; so does -1,
// which there also stops later changes through the handle (not possible here).
timespec ToTimespec(const FILETIME* time) {
    int64_t ticks = time == nullptr ? 0 : Ticks(*time);
    if (ticks == 0 || ticks == -1) return timespec{0, UTIME_OMIT};
    int64_t seconds = FloorDiv(ticks, kTicksPerSecond);
    int64_t rest = ticks - seconds * kTicksPerSecond;
    return timespec{static_cast<time_t>(seconds - kUnixEpochSeconds), static_cast<long>(rest * 100)};
}

} // namespace

// Years 1980 to 2107 (7 bits), seconds in steps of two (5 bits). A date
// that does not exist (month 0 or 13 to 15, day 0, 30 February, 29 February
// outside a leap year) or a time beyond 23:59:58 fails, leaving *fileTime
// as it was.
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* fileTime) {
    int64_t year = 1980 + (dosDate >> 9);
    int month = (dosDate >> 5) & 0x0F;
    int day = dosDate & 0x1F;
    int hour = dosTime >> 11;
    int minute = (dosTime >> 5) & 0x3F;
    int second = (dosTime & 0x1F) * 2;
    if (fileTime == nullptr || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return FALSE;
    }
    int64_t days = DaysFromCivil(year, month, day);
    int64_t seconds = kUnixEpochSeconds + days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    *fileTime = FromTicks(seconds * kTicksPerSecond);
    return TRUE;
}

// The local clock reading is taken with the zone's rules for that moment
// (its own daylight-saving state), not today's offset. A reading that
// falls into a gap or repeats when the clocks change is resolved as mktime
// resolves it.
BOOL LocalFileTimeToFileTime(const FILETIME* localTime, FILETIME* utcTime) {
    if (localTime == nullptr || utcTime == nullptr) return FALSE;
    int64_t ticks = Ticks(*localTime);
    if (ticks < 0) return FALSE;
    int64_t seconds = ticks / kTicksPerSecond - kUnixEpochSeconds;
    int64_t rest = ticks % kTicksPerSecond;
    int64_t utc = 0;
    if (!LocalToUtc(seconds, &utc)) return FALSE;
    int64_t utcTicks = (utc + kUnixEpochSeconds) * kTicksPerSecond + rest;
    if (utcTicks < 0) return FALSE;
    *utcTime = FromTicks(utcTicks);
    return TRUE;
}

bool LocalToUtcByMktime(int64_t localSeconds, int64_t* utcSeconds) {
    int64_t days = FloorDiv(localSeconds, kSecondsPerDay);
    int64_t secondOfDay = localSeconds - days * kSecondsPerDay;
    int64_t year;
    int month;
    int day;
    CivilFromDays(days, year, month, day);
    struct tm local = {};
    local.tm_year = static_cast<int>(year - 1900);
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = static_cast<int>(secondOfDay / 3600);
    local.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    local.tm_sec = static_cast<int>(secondOfDay % 60);
    local.tm_isdst = -1;
    // mktime's -1 is also a valid time; an untouched weekday tells a failure.
    local.tm_wday = -1;
    time_t utc = mktime(&local);
    if (utc == static_cast<time_t>(-1) && local.tm_wday == -1) return false;
    *utcSeconds = utc;
    return true;
}

// POSIX keeps no creation time that could be set, so only the last-access
// and last-write times are given to the file, to the nanosecond.
BOOL SetFileTime(HANDLE file, const FILETIME* /*creation*/, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    int fd = DescriptorOf(file);
    if (fd < 0) return FALSE;
    timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
    return futimens(fd, times) == 0 ? TRUE : FALSE;
}
