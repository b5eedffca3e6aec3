// LocalToUtc: the UTC offset of the system's zone is taken at the start of
// each UTC day (localtime_r, which does not read the zone again) and kept.
// When the offsets of the days around a local time are all the same, that
// offset is the only one the time can have, and the result is the local
// time minus it; near a change of offset, where a local time may repeat or
// not exist, mktime decides, as it did for every time before. Which days
// lie around a time depends on its local day alone, so the verdict is kept
// per local day too: the entries of an archive mostly share a few days,
// and each then costs a look into that day's slot.
//
// This rests on two properties of every zone of the system's database
// since 1970: no offset is two days or more away from UTC, and the offset
// does not change twice within one day (a day whose start and end have the
// same offset has that offset throughout).
#include "platform/posix/zone_offsets.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int64_t kSecondsPerDay = 86'400;
// Every offset lies within this of 0, so every UTC time that can be the
// result for a local time lies within it of that local time.
constexpr int64_t kReach = 2 * kSecondsPerDay;
constexpr uint32_t kDays = 256;
constexpr size_t kZoneNameSize = 256;
constexpr int64_t kNotSteady = INT64_MIN; // no offset: it lies within kReach of 0

// The offsets kept, and the zone they belong to: the value of TZ, through
// which POSIX names the system's zone, or its absence (the default zone).
// A change of TZ drops them all. Day d's offset sits in slot d mod kDays
// when filled[slot] is set and day[slot] is d. Likewise the verdict for
// the local times of day d: steady[slot] is the one offset of the days
// around it, or kNotSteady, when judged[slot] is set and localDay[slot] is d.
//
// glibc's mktime starts from the offset its previous call found, so its
// choice between the two readings of a repeated hour depends on the call
// before; lastLocal and lastByMktime let mktime see the conversion before
// as it would have when every conversion went through it.
struct ZoneOffsets {
    bool zoneKnown = false;
    bool zoneNamed = false;
    char zone[kZoneNameSize] = {};
    bool filled[kDays] = {};
    int64_t day[kDays] = {};
    int64_t offset[kDays] = {};
    bool judged[kDays] = {};
    int64_t localDay[kDays] = {};
    int64_t steady[kDays] = {};
    int64_t lastLocal = 0;
    bool lastByMktime = true;
};

ZoneOffsets g_zoneOffsets;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Whether the kept offsets belong to the zone in force, making them so
// when it changed; false for a TZ too long to remember. TZ is looked up on
// every call, so that a change counts from the next call on, as it does
// for mktime: that lookup, a walk over the environment, is most of what a
// conversion on a day met before costs, and is kept for that reason.
bool ZoneIsKept() {
    ZoneOffsets& zone = g_zoneOffsets;
    const char* name = std::getenv("TZ");
    if (zone.zoneKnown && (name == nullptr ? !zone.zoneNamed : zone.zoneNamed && std::strcmp(name, zone.zone) == 0))
        return true;
    zone.zoneKnown = false;
    if (name != nullptr && std::strlen(name) >= kZoneNameSize) return false;
    tzset(); // localtime_r reads a changed TZ only through this
    zone.zoneKnown = true;
    zone.zoneNamed = name != nullptr;
    if (name != nullptr) std::strcpy(zone.zone, name);
    std::memset(zone.filled, 0, sizeof zone.filled);
    std::memset(zone.judged, 0, sizeof zone.judged);
    return true;
}

bool OffsetAtStartOf(int64_t day, int64_t* offset) {
    ZoneOffsets& zone = g_zoneOffsets;
    uint32_t slot = static_cast<uint32_t>(static_cast<uint64_t>(day) % kDays);
    if (!zone.filled[slot] || zone.day[slot] != day) {
        time_t start = static_cast<time_t>(day * kSecondsPerDay);
        struct tm local;
        if (localtime_r(&start, &local) == nullptr) return false;
        zone.filled[slot] = true;
        zone.day[slot] = day;
        zone.offset[slot] = local.tm_gmtoff;
    }
    *offset = zone.offset[slot];
    return true;
}

// The one offset that the days around localSeconds share, if they do: the
// days from two before its local day to three after, the UTC days that a
// result within kReach can fall in.
bool SteadyOffset(int64_t localSeconds, int64_t* offset) {
    ZoneOffsets& zone = g_zoneOffsets;
    const int64_t localDay = FloorDiv(localSeconds, kSecondsPerDay);
    static_assert(kReach % kSecondsPerDay == 0, "the days around a time follow from its day");
    const uint32_t slot = static_cast<uint32_t>(static_cast<uint64_t>(localDay) % kDays);
    if (!zone.judged[slot] || zone.localDay[slot] != localDay) {
        const int64_t first = localDay - kReach / kSecondsPerDay;
        const int64_t last = localDay + kReach / kSecondsPerDay + 1;
        int64_t shared;
        bool steady = OffsetAtStartOf(first, &shared) && shared > -kReach && shared < kReach;
        for (int64_t day = first + 1; steady && day <= last; ++day) {
            int64_t next;
            steady = OffsetAtStartOf(day, &next) && next == shared;
        }
        zone.judged[slot] = true;
        zone.localDay[slot] = localDay;
        zone.steady[slot] = steady ? shared : kNotSteady;
    }
    if (zone.steady[slot] == kNotSteady) return false;
    *offset = zone.steady[slot];
    return true;
}

} // namespace

bool LocalToUtc(int64_t localSeconds, int64_t* utcSeconds) {
    ZoneOffsets& zone = g_zoneOffsets;
    int64_t offset;
    if (ZoneIsKept() && SteadyOffset(localSeconds, &offset)) {
        *utcSeconds = localSeconds - offset;
        zone.lastLocal = localSeconds;
        zone.lastByMktime = false;
        return true;
    }
    if (!zone.lastByMktime) {
        int64_t replayed;
        LocalToUtcByMktime(zone.lastLocal, &replayed);
    }
    zone.lastLocal = localSeconds;
    zone.lastByMktime = true;
    return LocalToUtcByMktime(localSeconds, utcSeconds);
}
