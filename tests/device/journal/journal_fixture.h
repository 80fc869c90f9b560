// A device object on the headless user-interface services (DeviceTest) in a
// fixed time zone (Central European, with summer time): its clock stands at
// 15 June 2026 12:00 local time, 10:00 UTC.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "device/journal/journal_geometry.h"
#include "device/journal/journal_records.h"
#include "device/pathvane_sivrek.h"
#include "device_test.h"

inline constexpr const char* kTestTimeZone = "CET-1CEST,M3.5.0,M10.5.0/3";

class JournalTest : public test_support::DeviceTest {
 protected:
  JournalTest() : DeviceTest(kTestTimeZone) {}
};

// A unit time stamp (two-digit year) of a UTC date-time.
inline DATETIME Stamp(int year, int month, int day, int hour, int minute, int second) {
  return DATETIME{static_cast<uint8_t>(year % 100), static_cast<uint8_t>(month),
                  static_cast<uint8_t>(day),        static_cast<uint8_t>(hour),
                  static_cast<uint8_t>(minute),     static_cast<uint8_t>(second)};
}

// Every trip accepted passes every check.
inline void ExpectOnlySoundTrips(const TPathvaneSivrek& device, int32_t trips) {
  ASSERT_GE(trips, 0);
  ASSERT_LE(static_cast<std::size_t>(trips), device.LogData.size());
  for (int32_t k = 0; k < trips; ++k) {
    const TripbookDataStruct& t = device.LogData[static_cast<std::size_t>(k)];
    EXPECT_TRUE(GoodLatLon(t.StartLat, t.StartLon));
    EXPECT_TRUE(GoodLatLon(t.SlutLat, t.SlutLon));
    EXPECT_TRUE(std::isfinite(t.Distance));
    EXPECT_GT(t.Distance, 0.0f);
    EXPECT_LE(t.StartTid, t.SlutTid);
    EXPECT_LE(static_cast<double>(CalcDistance(t.StartLat, t.StartLon, t.SlutLat, t.SlutLon)),
              static_cast<double>(t.Distance) + 1000.0);
  }
}

// Test names from the cases' `name` fields.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const {
    return param_info.param.name;
  }
};
