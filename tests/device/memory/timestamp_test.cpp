/*
 * Checks the conversion between TDateTime and the eight-byte TimeStamp in both directions. Sec100
 * holds the low byte of the milliseconds, so times survive a round trip when the milliseconds are
 * below 256. Bad input is treated differently each way: a bad record raises DateError, a bad date
 * gives a zero record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "device/base/record_bytes.h"
#include "device/memory/position_timestamp.h"

namespace {

TimeStamp Make(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t min, uint8_t sec,
               uint8_t sec100) {
  TimeStamp ts{};
  ts.Year = year;
  ts.Month = month;
  ts.Day = day;
  ts.Hour = hour;
  ts.Min = min;
  ts.Sec = sec;
  ts.Sec100 = sec100;
  return ts;
}

bool SameBytes(const TimeStamp& a, const TimeStamp& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(TimeStamp, SplitsADateTimeAndKeepsTheLowByteOfTheMilliseconds) {
  const TDateTime dt = platform::EncodeDateTime(2024, 2, 29, 23, 59, 58, 300);
  const TimeStamp ts = DateTimeToTimeStamp(dt);
  // 300 milliseconds do not fit in a byte; 300 - 256 = 44 remains.
  EXPECT_TRUE(SameBytes(ts, Make(2024, 2, 29, 23, 59, 58, 300 & 0xFF)));
  const auto bytes = RecordBytes(ts);
  EXPECT_EQ(bytes[0], 0xE8);  // 2024 little-endian
  EXPECT_EQ(bytes[1], 0x07);
  EXPECT_EQ(bytes[7], 44);
}

// 250 is read as 250 ms; taken as hundredths it would be 2.5 seconds.
TEST(TimeStamp, ReadsSec100AsMilliseconds) {
  const TimeStamp ts = Make(2023, 6, 1, 12, 30, 15, 250);
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(ts), platform::EncodeDateTime(2023, 6, 1, 12, 30, 15, 250));
}

TEST(TimeStamp, RoundTripsWhenTheMillisecondsFitInAByte) {
  const TDateTime dt = platform::EncodeDateTime(1999, 12, 31, 0, 0, 1, 199);
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(DateTimeToTimeStamp(dt)), dt);
}

// Month 0, month 255, 29 February in a common year and hour 24 are each refused, not carried over
// into a neighbouring date.
TEST(TimeStamp, ImpossibleRecordsRaise) {
  TimeStamp zero{};
  std::memset(&zero, 0, sizeof zero);
  TimeStamp ff{};
  std::memset(&ff, 0xFF, sizeof ff);
  EXPECT_THROW(TimeStampToDateTime(zero), platform::DateError);
  EXPECT_THROW(TimeStampToDateTime(ff), platform::DateError);
  EXPECT_THROW(TimeStampToDateTime(Make(2023, 2, 29, 0, 0, 0, 0)), platform::DateError);
  EXPECT_THROW(TimeStampToDateTime(Make(2023, 1, 1, 24, 0, 0, 0)), platform::DateError);
}

TEST(TimeStamp, DateTimesOutsideTheCalendarGiveAnAllZeroRecord) {
  TimeStamp zero{};
  std::memset(&zero, 0, sizeof zero);
  // TDateTime counts days, so 1e9 in either direction lies millions of years away. The zero record
  // returned here would itself raise when read back.
  for (const double dt : {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), -1e9, 1e9}) {
    EXPECT_TRUE(SameBytes(DateTimeToTimeStamp(dt), zero)) << dt;
  }
}

}  // namespace
