// A Sivrek journal used by the download tests: two trips, the second split
// into legs at a passage point and a button point; the trip in progress
// (the unit's last position) ends the last leg. The clock of JournalTest
// stands at 15 June 2026, summer time (UTC + 2).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "device/journal/journal_records.h"
#include "journal_images.h"
#include "platform/datetime.h"

namespace journal_images {

inline constexpr uint8_t kDriver = 7;

// Rec (22-byte points) or point code with travel type (19-byte points).
inline std::vector<Point> TwoTrips(bool long_points) {
  const auto kind = [&](uint8_t rec, uint8_t code) { return long_points ? rec : code; };
  const uint8_t driver = long_points ? kDriver : 0;
  // 19-byte codes: 0x10 start (travel 1), 0x08 backup end, 0x0D passage, 0x3C button (travel 3).
  return {
      {57.70f, 11.97f, {2026, 5, 1, 8, 0, 0}, 1000.0f, kind(kStart, 0x10), 0, driver, 1},
      {57.80f, 12.10f, {2026, 5, 1, 8, 30, 0}, 21000.0f, kind(kEnd, 0x08), 5, driver, 0},
      {57.80f, 12.10f, {2026, 5, 2, 7, 0, 0}, 21000.0f, kind(kStart, 0x10), 0, driver, 1},
      {58.00f, 12.30f, {2026, 5, 2, 7, 40, 0}, 51000.0f, kind(kPassage, 0x0D), 7, driver, 0},
      {58.10f, 12.40f, {2026, 5, 2, 8, 0, 0}, 66000.0f, kind(kButton, 0x3C), 8, driver, 3},
  };
}

// Where the trip in progress stands.
inline constexpr float kLastLat = 58.20f;
inline constexpr float kLastLon = 12.50f;
inline constexpr Utc kLastTime{2026, 5, 2, 8, 30, 0};
inline constexpr float kLastMeter = 81000.0f;

inline TDateTime Local(int month, int day, int hour, int minute) {
  return platform::EncodeDateTime(2026, month, day, hour, minute, 0);
}

inline std::vector<TripbookDataStruct> TwoTripsExpected(bool long_points) {
  const uint32_t driver = long_points ? kDriver : 0;
  return {
      {57.70f, 11.97f, Local(5, 1, 10, 0), 57.80f, 12.10f, Local(5, 1, 10, 30), 20000.0f, 1, false,
       driver},
      {57.80f, 12.10f, Local(5, 2, 9, 0), 58.00f, 12.30f, Local(5, 2, 9, 40), 30000.0f, 1, false,
       driver},
      {58.00f, 12.30f, Local(5, 2, 9, 40), 58.10f, 12.40f, Local(5, 2, 10, 0), 15000.0f, 255, false,
       driver},
      {58.10f, 12.40f, Local(5, 2, 10, 0), 58.20f, 12.50f, Local(5, 2, 10, 30), 15000.0f, 3, true,
       driver},
  };
}

// Three Pathvane trips; the last one is in progress, its stop fields still erased.
inline std::vector<Trip> ThreeTrips() {
  const float erased = GetLeFloat(std::vector<uint8_t>(4, 0xFF).data());
  return {
      {57.70f, 11.97f, {2026, 5, 1, 8, 0, 0}, 57.80f, 12.10f, {2026, 5, 1, 8, 30, 0}, 20000.0f},
      {57.80f, 12.10f, {2026, 5, 2, 7, 0, 0}, 58.00f, 12.30f, {2026, 5, 2, 7, 40, 0}, 30000.0f},
      {58.00f, 12.30f, {2026, 5, 3, 5, 0, 0}, erased, erased, {255, 255, 255, 255, 255, 0}, erased},
  };
}

inline PathvaneJournal ThreeTripsJournal() {
  return {0x100, 3, 1000, 58.10f, 12.40f, {2026, 5, 3, 5, 20, 0}, 15000.0f};
}

inline std::vector<TripbookDataStruct> ThreeTripsExpected() {
  return {
      {57.70f, 11.97f, Local(5, 1, 10, 0), 57.80f, 12.10f, Local(5, 1, 10, 30), 20000.0f, 0, false,
       0},
      {57.80f, 12.10f, Local(5, 2, 9, 0), 58.00f, 12.30f, Local(5, 2, 9, 40), 30000.0f, 0, false,
       0},
      {58.00f, 12.30f, Local(5, 3, 7, 0), 58.10f, 12.40f, Local(5, 3, 7, 20), 15000.0f, 0, false,
       0},
  };
}

}  // namespace journal_images

// The first `count` trips of LogData are `want` (times to the millisecond).
inline void ExpectTrips(const std::vector<TripbookDataStruct>& got, int32_t count,
                        const std::vector<TripbookDataStruct>& want) {
  ASSERT_EQ(count, static_cast<int32_t>(want.size()));
  ASSERT_GE(got.size(), want.size());
  constexpr double kMs = 1.0 / 86'400'000.0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    const TripbookDataStruct& g = got[k];
    const TripbookDataStruct& w = want[k];
    EXPECT_EQ(g.StartLat, w.StartLat);
    EXPECT_EQ(g.StartLon, w.StartLon);
    EXPECT_NEAR(g.StartTid, w.StartTid, kMs);
    EXPECT_EQ(g.SlutLat, w.SlutLat);
    EXPECT_EQ(g.SlutLon, w.SlutLon);
    EXPECT_NEAR(g.SlutTid, w.SlutTid, kMs);
    EXPECT_EQ(g.Distance, w.Distance);
    EXPECT_EQ(g.TravelType, w.TravelType);
    EXPECT_EQ(g.KnappPunkt, w.KnappPunkt);
    EXPECT_EQ(g.UserID, w.UserID);
  }
}
