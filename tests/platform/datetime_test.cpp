/*
 * Checks dates held as a double: whole days from 30 December 1899, with the time of day as the
 * fraction. Known dates are encoded and decoded against fixed day numbers, then the split into
 * parts, Unix seconds and zone conversion are tried on top of the same encoding. Zone and clock
 * are shared state, so the zone test sets its zone through a scoped member and the clock test puts
 * the default clock back itself.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "time_zone.h"

namespace platform {
namespace {

struct DateCase {
  int y, m, d;
  double serial;
};

class KnownDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(KnownDates, EncodeAndDecodeAgree) {
  const auto& c = GetParam();
  EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
  const DateParts parts = DecodeDate(c.serial);
  EXPECT_EQ(parts.year, c.y);
  EXPECT_EQ(parts.month, c.m);
  EXPECT_EQ(parts.day, c.d);
}

// The cases sit on both sides of day 0, so 1 January 1900 is 2 and 29 December 1899 is -1. 29
// February 2000 is 36526 + 31 + 28 = 36585.
INSTANTIATE_TEST_SUITE_P(Calendar, KnownDates,
                         ::testing::Values(DateCase{1899, 12, 30, 0}, DateCase{1900, 1, 1, 2},
                                           DateCase{2000, 1, 1, 36526},
                                           DateCase{2000, 2, 29, 36585},
                                           DateCase{2024, 10, 15, 45580},
                                           DateCase{1899, 12, 29, -1}));

TEST(DateValidity, RejectsImpossibleDates) {
  // A marker value: the refused calls below must leave the output as it was.
  TDateTime out = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, out));
  EXPECT_FALSE(TryEncodeDate(2024, 0, 1, out));
  EXPECT_FALSE(TryEncodeDate(2024, 1, 32, out));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
  EXPECT_EQ(out, 123);
  // 1900 is not a leap year, being a century not divisible by 400; 2000 is one.
  EXPECT_THROW(EncodeDate(1900, 2, 29), DateError);
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, out));
}

TEST(DateTimeSplit, RoundsToMillisecondsAcrossMidnight) {
  // 0.4 ms before midnight rounds up to midnight. Date and time must carry together, or the result
  // would be 31 December at 00:00, a day too early.
  const TDateTime almost = EncodeDate(2020, 12, 31) + (86'400'000.0 - 0.4) / 86'400'000.0;
  const DateParts d = DecodeDate(almost);
  const TimeParts t = DecodeTime(almost);
  EXPECT_EQ(d.year, 2021);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.millisecond, 0);

  const TimeParts noon = DecodeTime(EncodeDateTime(2021, 6, 1, 13, 33, 2, 7));
  EXPECT_EQ(noon.hour, 13);
  EXPECT_EQ(noon.minute, 33);
  EXPECT_EQ(noon.second, 2);
  EXPECT_EQ(noon.millisecond, 7);
}

TEST(DateTimeSplit, DayNumberAndWeekday) {
  // 23:00 is about 0.96 of a day, so rounding instead of dropping the fraction would give 45581.
  EXPECT_EQ(DayNumber(EncodeDateTime(2024, 10, 15, 23, 0, 0)), 45580);
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 10, 13)), 1);  // Sunday
}

TEST(UnixTime, RoundTrip) {
  EXPECT_DOUBLE_EQ(UnixToDateTime(0), EncodeDate(1970, 1, 1));
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2001, 9, 9, 1, 46, 40)), 1'000'000'000);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-1)), -1);
}

class TimeZoneTest : public ::testing::Test {
 protected:
  test_support::ScopedTimeZone zone_{"Europe/Stockholm"};
};

TEST_F(TimeZoneTest, LocalAndUtcFollowDaylightSaving) {
  const TDateTime winter_utc = EncodeDateTime(2024, 1, 15, 12, 0, 0);
  const TDateTime summer_utc = EncodeDateTime(2024, 7, 15, 12, 0, 0);
  // Stockholm is one hour ahead of UTC in January and two in July. The tolerance of 1e-9 days is
  // about 0.09 ms.
  EXPECT_NEAR(UtcToLocal(winter_utc), EncodeDateTime(2024, 1, 15, 13, 0, 0), 1e-9);
  EXPECT_NEAR(UtcToLocal(summer_utc), EncodeDateTime(2024, 7, 15, 14, 0, 0), 1e-9);
  EXPECT_NEAR(LocalToUtc(UtcToLocal(summer_utc)), summer_utc, 1e-9);
}

TEST(ClockTest, FixedClockIsUsedUntilRemoved) {
  FixedClock fixed(EncodeDateTime(2025, 1, 1, 10, 30, 0));
  SetClock(&fixed);
  EXPECT_DOUBLE_EQ(CurrentClock().Now(), EncodeDateTime(2025, 1, 1, 10, 30, 0));
  EXPECT_DOUBLE_EQ(CurrentClock().Today(), EncodeDate(2025, 1, 1));
  // The fixed clock lives on this test's stack, so it must be removed before the test returns.
  SetClock(nullptr);
  // More than a day past the fixed time, so a clock still frozen there would fail.
  EXPECT_GT(CurrentClock().Now(), EncodeDate(2025, 1, 2));
}

}  // namespace
}  // namespace platform
