// Unit time stamps into local time with the week-rollover correction, under
// the fixture's fixed zone (CET/CEST) and clock (15 June 2026 12:00 local).
#include <string>

#include "journal_fixture.h"

namespace {

// One call of GoodDateTime. `stamp` goes in, `ok` is the return value, and the remaining fields
// are what the call must leave in its by-reference arguments and on the device. A case that leaves
// out the last four expects no correction: both flags false and both dates zero.
struct DateCase {
  std::string name;
  DATETIME stamp;
  bool ok;
  DATETIME stamp_after;       // the date bytes after the call
  TDateTime local;            // DateTime after the call
  bool adjusted = false;      // AutoAdjustDateTime
  bool rollover_bug = false;  // Date7168Bug
  TDateTime bad_date = 0;     // BadDate / GoodDate when adjusted (UTC)
  TDateTime good_date = 0;
};

// Applies no time zone, so the case decides which clock is meant: local time for `local` after
// success, UTC for the two correction dates. A refused correction expects the stamp's own UTC
// time, unconverted.
TDateTime At(int y, int mo, int d, int h, int mi, int s) {
  return platform::EncodeDateTime(y, mo, d, h, mi, s);
}

// Evaluated when the cases are built, after static initialisation.
TDateTime January2000() {
  return platform::EncodeDate(2000, 1, 1);
}

// Accepted corrections move by whole multiples of 7168 days (1024 weeks): 10 May 2079 goes back 3
// x 7168 = 21504 days to 24 June 2020, and 10 May 1980 goes forward 2 x 7168 = 14336 days to 10
// August 2019. The time of day stays, and the local offset follows the corrected date, so April
// 2060 becomes a January date with one hour, not two. Impossible dates leave the bytes alone and
// give 1 January 2000.
std::vector<DateCase> Cases() {
  return {
      {"SummerDate", Stamp(2025, 5, 10, 8, 0, 0), true, Stamp(2025, 5, 10, 8, 0, 0),
       At(2025, 5, 10, 10, 0, 0)},
      {"WinterDate", Stamp(2025, 1, 10, 8, 30, 15), true, Stamp(2025, 1, 10, 8, 30, 15),
       At(2025, 1, 10, 9, 30, 15)},
      {"Year79IsIn2079AndMovedBack", Stamp(2079, 5, 10, 8, 0, 0), true, Stamp(2020, 6, 24, 8, 0, 0),
       At(2020, 6, 24, 10, 0, 0), true, false, At(2079, 5, 10, 8, 0, 0), At(2020, 6, 24, 8, 0, 0)},
      {"Year80IsIn1980AndMovedForward", Stamp(1980, 5, 10, 8, 0, 0), true,
       Stamp(2019, 8, 10, 8, 0, 0), At(2019, 8, 10, 10, 0, 0), true, false,
       At(1980, 5, 10, 8, 0, 0), At(2019, 8, 10, 8, 0, 0)},
      {"FutureMarch2060IsTheUncorrectableDefect", Stamp(2060, 3, 10, 8, 0, 0), false,
       Stamp(2060, 3, 10, 8, 0, 0), At(2060, 3, 10, 8, 0, 0), false, true},
      {"FutureApril2060IsCorrected", Stamp(2060, 4, 10, 8, 0, 0), true, Stamp(2021, 1, 9, 8, 0, 0),
       At(2021, 1, 9, 9, 0, 0), true, false, At(2060, 4, 10, 8, 0, 0), At(2021, 1, 9, 8, 0, 0)},
      {"CorrectedOntoTodayIsRefused", Stamp(2046, 1, 29, 6, 0, 0), false,
       Stamp(2046, 1, 29, 6, 0, 0), At(2046, 1, 29, 6, 0, 0)},
      {"CorrectedOntoTheLowDayIsRefused", Stamp(1987, 3, 16, 13, 0, 0), false,
       Stamp(1987, 3, 16, 13, 0, 0), At(1987, 3, 16, 13, 0, 0)},
      {"Month0", Stamp(2025, 0, 10, 8, 0, 0), false, Stamp(2025, 0, 10, 8, 0, 0), January2000()},
      {"Month13", Stamp(2025, 13, 10, 8, 0, 0), false, Stamp(2025, 13, 10, 8, 0, 0), January2000()},
      {"Day32", Stamp(2025, 5, 32, 8, 0, 0), false, Stamp(2025, 5, 32, 8, 0, 0), January2000()},
      {"Hour24", Stamp(2025, 5, 10, 24, 0, 0), false, Stamp(2025, 5, 10, 24, 0, 0), January2000()},
      {"February29InACommonYear", Stamp(2025, 2, 29, 8, 0, 0), false, Stamp(2025, 2, 29, 8, 0, 0),
       January2000()},
  };
}

class GoodDateTimeTest : public JournalTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(GoodDateTimeTest, LocalTimeAndCorrection) {
  const DateCase& c = GetParam();
  // A copy, because the call rewrites the date bytes in place and the parameter is const.
  DATETIME t = c.stamp;
  // No case expects -1, so a call that returns without setting its output fails the comparison
  // below, even where it rightly returns false.
  TDateTime value = -1;
  EXPECT_EQ(device_->GoodDateTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, value), c.ok);
  EXPECT_DOUBLE_EQ(value, c.local);
  EXPECT_EQ(t.Year, c.stamp_after.Year);
  EXPECT_EQ(t.Month, c.stamp_after.Month);
  EXPECT_EQ(t.Day, c.stamp_after.Day);
  EXPECT_EQ(t.Hour, c.stamp_after.Hour);
  EXPECT_EQ(t.Minute, c.stamp_after.Minute);
  EXPECT_EQ(t.Second, c.stamp_after.Second);
  EXPECT_EQ(device_->AutoAdjustDateTime, c.adjusted);
  EXPECT_EQ(device_->Date7168Bug, c.rollover_bug);
  // Both dates stay zero unless a correction was made, also when the rollover flag is set, as for
  // March 2060.
  EXPECT_DOUBLE_EQ(device_->BadDate, c.bad_date);
  EXPECT_DOUBLE_EQ(device_->GoodDate, c.good_date);
}

INSTANTIATE_TEST_SUITE_P(Stamps, GoodDateTimeTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST_F(JournalTest, GoodDateTimeFollowsTheClock) {
  // The same stamp is in the future for an earlier "now" and corrected back.
  DATETIME t = Stamp(2026, 6, 1, 8, 0, 0);
  // 1 June lies two weeks before the fixture's clock, so the first call must accept the stamp as
  // it is.
  TDateTime value = 0;
  ASSERT_TRUE(device_->GoodDateTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, value));
  EXPECT_FALSE(device_->AutoAdjustDateTime);
  // Now the stamp lies a month ahead of the clock.
  clock_.Set(platform::EncodeDateTime(2026, 5, 1, 12, 0, 0));
  ASSERT_TRUE(device_->GoodDateTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, value));
  EXPECT_TRUE(device_->AutoAdjustDateTime);
  // One step of 7168 days back from 1 June 2026 is 16 October 2006, and the year byte holds two
  // digits.
  EXPECT_EQ(t.Year, 6);
}

// The zone is read when the call is made, not when the device is built. 20:00 UTC plus nine hours
// is 05:00 the next day, so the date must carry as well. The fixture's destructor puts the old
// zone back.
TEST_F(JournalTest, GoodDateTimeHonoursTheTimeZone) {
  setenv("TZ", "JST-9", 1);
  tzset();
  DATETIME t = Stamp(2025, 5, 10, 20, 0, 0);
  TDateTime value = 0;
  ASSERT_TRUE(device_->GoodDateTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, value));
  EXPECT_DOUBLE_EQ(value, platform::EncodeDateTime(2025, 5, 11, 5, 0, 0));
}

}  // namespace
