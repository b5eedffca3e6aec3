// Local time to UTC from the offsets kept per day, against mktime on every
// call, in zones with daylight saving north and south, half-hour and
// two-hour changes, a change at midnight, negative daylight saving and a
// day skipped at the date line: the same result for every time, the
// repeated and the missing hours included, whatever time came before.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/posix/zone_offsets.h"

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t k1980 = 315'532'800; // 1980-01-01 00:00 as seconds since 1970
constexpr int64_t k2040 = 2'208'988'800;
constexpr int64_t k2108 = 4'354'819'200;
// A plain winter noon, far from any change of offset in every zone below.
constexpr int64_t kStart = 947'937'600; // 2000-01-15 12:00

class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        hadZone_ = zone != nullptr;
        if (hadZone_) saved_ = zone;
    }
    void TearDown() override {
        if (hadZone_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    bool hadZone_ = false;
    std::string saved_;
};

struct Result {
    bool ok;
    int64_t utc;
    bool operator==(const Result&) const = default;
};

// Local times of 1980 to 2107: a walk in steps that visit every hour of
// the day over the years, and around each change of offset up to 2040 every
// ten minutes over a day and a half.
std::vector<int64_t> LocalTimes() {
    std::vector<int64_t> times;
    for (int64_t t = k1980; t < k2108; t += 11 * kHour + 17 * 60 + 31) times.push_back(t);
    long previous = 0;
    for (int64_t utc = k1980; utc < k2040; utc += 6 * kHour) {
        time_t at = static_cast<time_t>(utc);
        struct tm local;
        localtime_r(&at, &local);
        if (utc != k1980 && local.tm_gmtoff != previous) {
            int64_t around = utc + local.tm_gmtoff;
            for (int64_t t = around - 24 * kHour; t < around + 12 * kHour; t += 600) times.push_back(t);
        }
        previous = local.tm_gmtoff;
    }
    return times;
}

std::vector<Result> Convert(const std::vector<int64_t>& times, bool (*convert)(int64_t, int64_t*)) {
    std::vector<Result> results;
    results.reserve(times.size());
    // The same start for both: mktime remembers the offset of its last call.
    int64_t ignored;
    convert(kStart, &ignored);
    for (int64_t t : times) {
        Result result{false, 0};
        result.ok = convert(t, &result.utc);
        results.push_back(result);
    }
    return results;
}

void ExpectSameAsMktime(const std::vector<int64_t>& times) {
    std::vector<Result> plain = Convert(times, LocalToUtcByMktime);
    std::vector<Result> kept = Convert(times, LocalToUtc);
    ASSERT_EQ(plain.size(), kept.size());
    size_t differences = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        if (plain[i] == kept[i]) continue;
        if (++differences <= 5) {
            ADD_FAILURE() << "local " << times[i] << " (call " << i << "): mktime " << plain[i].ok << " " << plain[i].utc
                          << ", kept offsets " << kept[i].ok << " " << kept[i].utc;
        }
    }
    EXPECT_EQ(0u, differences);
}

class Zones : public ZoneTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Zones, SameAsMktime) {
    const char* zone = GetParam();
    if (zone[0] == ':' && access((std::string("/usr/share/zoneinfo/") + (zone + 1)).c_str(), R_OK) != 0)
        GTEST_SKIP() << zone << " is not installed";
    setenv("TZ", zone, 1);
    tzset(); // for the search of the changes below
    std::vector<int64_t> times = LocalTimes();
    ASSERT_GT(times.size(), zone == std::string("UTC0") ? 90'000u : 100'000u);
    {
        SCOPED_TRACE("in order");
        ExpectSameAsMktime(times);
    }
    // Out of order, a repeated hour follows times of either offset.
    std::shuffle(times.begin(), times.end(), std::mt19937(5));
    times.resize(std::min<size_t>(times.size(), 60'000));
    {
        SCOPED_TRACE("shuffled");
        ExpectSameAsMktime(times);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Zones,
                         ::testing::Values("UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                                           "AEST-10AEDT,M10.1.0,M4.1.0/3", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                                           "<-03>3<-02>,M10.3.0/0,M2.3.0/0", "IST-1GMT0,M10.5.0,M3.5.0/1",
                                           ":Europe/Berlin", ":America/Sao_Paulo", ":Pacific/Apia",
                                           ":Australia/Lord_Howe", ":Antarctica/Troll", ":Europe/Dublin",
                                           ":America/St_Johns", ":Europe/Moscow"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = "Zone" + std::to_string(param.index);
                             return name;
                         });

// A change of TZ between two calls counts from the next call on, without
// anyone calling tzset, as it does for mktime.
TEST_F(ZoneTest, ChangeOfZoneCountsAtOnce) {
    constexpr int64_t kSummer = 1'593'604'800; // 2020-07-01 12:00
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "UTC0"}) {
        setenv("TZ", zone, 1);
        int64_t kept = 0;
        int64_t plain = 0;
        ASSERT_TRUE(LocalToUtc(kSummer, &kept)) << zone;
        ASSERT_TRUE(LocalToUtcByMktime(kSummer, &plain)) << zone;
        EXPECT_EQ(plain, kept) << zone;
    }
    // Back to the first zone, whose days were dropped on the way.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    int64_t utc = 0;
    ASSERT_TRUE(LocalToUtc(kSummer, &utc));
    EXPECT_EQ(kSummer - 2 * kHour, utc);
}

} // namespace

#endif
