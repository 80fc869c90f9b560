// Dates of archive members and of the service's current database.
#include <gtest/gtest.h>

#include "database_fixture.h"
#include "platform/datetime.h"

namespace database_test {
namespace {

// Packs the fields in the MS-DOS layout of ZIP archives: date in the upper 16 bits, time in the
// lower. Years count from 1980 and seconds in steps of two, so Dos(45, 1, 15, 13, 33, 1) is
// 0x5A2F6C21, or 2025-01-15 13:33:02.
uint32_t Dos(int year_field, int month, int day, int hour, int minute, int second_field) {
  const auto date = static_cast<uint32_t>((year_field << 9) | (month << 5) | day);
  const auto time = static_cast<uint32_t>((hour << 11) | (minute << 5) | second_field);
  return (date << 16) | time;
}

TEST(ZipFileDateToDateTimeTest, DecodesTheFields) {
  EXPECT_EQ(TPathvaneSivrek::ZipFileDateToDateTime(Dos(45, 1, 15, 13, 33, 1)),
            platform::EncodeDateTime(2025, 1, 15, 13, 33, 2));
  EXPECT_EQ(TPathvaneSivrek::ZipFileDateToDateTime(Dos(0, 1, 1, 0, 0, 0)),
            platform::EncodeDate(1980, 1, 1));
  EXPECT_EQ(TPathvaneSivrek::ZipFileDateToDateTime(Dos(127, 12, 31, 23, 59, 29)),
            platform::EncodeDateTime(2107, 12, 31, 23, 59, 58));
}

TEST(ZipFileDateToDateTimeTest, InvalidDatesAndTimesRaise) {
  // The bit fields have room for values no calendar or clock has, such as month 13 or seconds
  // field 30, meaning 60 seconds. A plain 0 has month 0 and day 0.
  for (const uint32_t value :
       {Dos(45, 0, 15, 0, 0, 0), Dos(45, 13, 1, 0, 0, 0), Dos(45, 2, 30, 0, 0, 0),
        Dos(45, 1, 0, 0, 0, 0), Dos(45, 1, 1, 24, 0, 0), Dos(45, 1, 1, 0, 60, 0),
        Dos(45, 1, 1, 0, 0, 30), uint32_t{0}}) {
    EXPECT_THROW(TPathvaneSivrek::ZipFileDateToDateTime(value), platform::DateError) << value;
  }
}

class DatabaseDateTest : public web_loopback::WebTest {};

TEST_F(DatabaseDateTest, FromTheService) {
  EXPECT_EQ(device_->DatabaseDate(), platform::EncodeDateTime(2024, 5, 1, 12, 0, 0));
}

TEST_F(DatabaseDateTest, WithoutRestConnection) {
  device_->Rest.reset();
  // No connection is not an error here: the caller gets a fixed early date.
  EXPECT_EQ(device_->DatabaseDate(), platform::EncodeDate(1899, 12, 31));
}

TEST_F(DatabaseDateTest, ServiceErrorsReachTheCaller) {
  web_loopback::sup::FailurePlan plan;
  plan.answer = web_loopback::sup::AnswerFault::NotJson;
  web_->SetPlan(plan);
  // Unlike a missing connection, a bad answer is thrown, so callers need a handler.
  EXPECT_THROW(device_->DatabaseDate(), std::exception);
}

}  // namespace
}  // namespace database_test
