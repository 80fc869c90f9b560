// The date of the latest journal entry at connection, with the correction of GPS week-number
// rollovers (today is 1 January 2025, so the limit is 18 May 2005).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "connect_fixture.h"

namespace connect_test {
namespace {

// Stores a journal date in an emulated unit's EEPROM, connects, and compares LatestLogg with the
// expected date. One table serves both families, which differ in where the date lies and in
// whether seconds are kept. Dates on or before the limit are moved forward by one rollover, and
// impossible dates give the same value as no journal. Further tests show that the date is ignored
// when the entry count is 0 or, for a Sivrek, when the journal option is absent.
struct DateCase {
  const char* name;
  std::vector<uint8_t> stored;  // two-digit year, month, day, hour, minute, second
  std::vector<int> expected;    // year, month, day, hour, minute, second; empty: no journal
  // An empty list must be caught first, since the indexing below needs all six values.
  TDateTime Expected() const {
    if (expected.empty()) return NoJournal();
    return Date(expected[0], expected[1], expected[2], expected[3], expected[4], expected[5]);
  }
};

void PrintTo(const DateCase& c, std::ostream* os) {
  *os << c.name;
}

// A rollover is 1024 weeks, or 7168 days: 18 May 2005 becomes 1 January 2025, today itself, while
// one day later would land in the future and is kept. Year 99 is read as 1999 and moved once, to
// 2019. The last three rows fail on month 13, on 29 February in a common year and on hour 24.
const DateCase kDates[] = {
    {"RolledOver", {5, 3, 1, 8, 15, 30}, {2024, 10, 15, 8, 15, 30}},
    {"OnTheLimit", {5, 5, 18, 0, 0, 0}, {2025, 1, 1, 0, 0, 0}},
    {"DayAfterTheLimit", {5, 5, 19, 0, 0, 0}, {2005, 5, 19, 0, 0, 0}},
    {"Recent", {24, 12, 24, 18, 0, 5}, {2024, 12, 24, 18, 0, 5}},
    {"NineteenHundreds", {99, 7, 1, 0, 0, 0}, {2019, 2, 14, 0, 0, 0}},
    {"NoSuchMonth", {24, 13, 1, 0, 0, 0}, {}},
    {"NoSuchDay", {23, 2, 29, 0, 0, 0}, {}},
    {"NoSuchHour", {24, 6, 1, 24, 0, 0}, {}},
};

class SivrekJournalDateTest : public ConnectTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(SivrekJournalDateTest, LatestLoggFromTheEeprom) {
  ue::UnitDescription unit =
      ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true}, 1, 9);
  // The 12 is the number of journal entries; with 0 the date would not be used.
  SetSivrekEeprom(unit, 'c', 0, 12, GetParam().stored);
  Plug(unit);
  ASSERT_TRUE(Device().Connect(true, false, false, false)) << Device().ErrorString;
  EXPECT_DOUBLE_EQ(Device().LatestLogg, GetParam().Expected());
}

INSTANTIATE_TEST_SUITE_P(Dates, SivrekJournalDateTest, ::testing::ValuesIn(kDates), CaseName());

TEST_F(ConnectTest, SivrekWithoutJournalEntriesKeepsTheResetDate) {
  ue::UnitDescription unit =
      ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true}, 1, 9);
  SetSivrekEeprom(unit, 'c', 0, 0, {24, 12, 24, 18, 0, 5});
  Plug(unit);
  // A stale value that must not survive: Connect resets the date even when the unit has none to
  // give.
  Device().LatestLogg = 1234;
  ASSERT_TRUE(Device().Connect(true, false, false, false));
  EXPECT_EQ(Device().LatestLogg, NoJournal());
}

// The entry count and date are both valid here, so the missing tripbook option alone keeps the
// date out.
TEST_F(ConnectTest, SivrekWithoutJournalOptionIgnoresTheDate) {
  ue::UnitDescription unit = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
  SetSivrekEeprom(unit, 'c', 0, 12, {24, 12, 24, 18, 0, 5});
  Plug(unit);
  ASSERT_TRUE(Device().Connect(true, false, false, false));
  EXPECT_EQ(Device().LatestLogg, NoJournal());
}

class PathvaneJournalDateTest : public ConnectTest,
                                public ::testing::WithParamInterface<DateCase> {};

TEST_P(PathvaneJournalDateTest, LatestLoggFromTheEeprom) {
  ue::UnitDescription unit = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  unit.eeprom[20] = 3;  // NumLog
  const std::vector<uint8_t>& stored = GetParam().stored;
  // Year to minute occupy EEPROM bytes 32 to 36.
  for (size_t i = 0; i < 5; ++i) unit.eeprom[32 + i] = stored[i];  // no seconds stored
  Plug(unit);
  ASSERT_TRUE(Device().Connect(false, true, false, false)) << Device().ErrorString;
  const TDateTime expected = GetParam().Expected();
  // The stored minute is the finest the unit keeps.
  const TDateTime whole_minutes =
      GetParam().expected.empty() ? expected : expected - stored[5] / 86400.0;
  // 08:15:30 is expected back as 08:15:00. The tolerance of 1e-6 day is about 0.09 seconds, so a
  // wrong second would still fail.
  EXPECT_NEAR(Device().LatestLogg, whole_minutes, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Dates, PathvaneJournalDateTest, ::testing::ValuesIn(kDates), CaseName());

TEST_F(ConnectTest, PathvaneWithoutJournalEntriesKeepsTheResetDate) {
  Plug(ue::UnitKind::kPathvaneCurrent);  // NumLog 0
  ASSERT_TRUE(Device().Connect(false, true, false, false));
  EXPECT_EQ(Device().LatestLogg, NoJournal());
}

}  // namespace
}  // namespace connect_test
