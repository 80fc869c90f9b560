// Journals of random bytes: the conversion reports and skips what it cannot
// use, and every trip it accepts passes every check.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "device/base/record_bytes.h"
#include "device/journal/journal_geometry.h"
#include "journal_fixture.h"

namespace {

template <typename Record>
std::vector<Record> RandomRecords(std::size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  // The distribution draws int because the standard does not allow it for 8-bit types. The seed
  // makes a failing run repeatable with the same standard library.
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Record> records(count);
  for (Record& r : records) {
    for (uint8_t& b : RecordBytes(r)) b = static_cast<uint8_t>(byte(random));
  }
  return records;
}

// Random bytes with plausible kinds and dates, so that some trips pass.
std::vector<LogBook> MostlyRandomPoints(std::size_t count, uint32_t seed) {
  // The second generator starts from seed + 1, so that it does not replay the numbers that filled
  // the bytes.
  std::vector<LogBook> points = RandomRecords<LogBook>(count, seed);
  std::mt19937 random(seed + 1);
  for (std::size_t k = 0; k < points.size(); ++k) {
    LogBook& p = points[k];
    // Values 0 to 3 are the four record kinds, given to each point, while about half the points
    // also get a usable place, meter and time.
    p.Rec = static_cast<uint8_t>(random() % 4);
    if (random() % 2 == 0) {
      p.Pos.lat = 57.0f + static_cast<float>(random() % 1000) / 1000.0f;
      p.Pos.lon = 12.0f + static_cast<float>(random() % 1000) / 1000.0f;
      // Meter and time both rise with the index, so repaired points stay in order: point 61 reads
      // 305000 m at 01:01. With 1000 points the clock reaches 16:39 and does not wrap. Places are
      // spread over a whole degree, so the straight line can still exceed the distance driven.
      p.Distance = static_cast<float>(k) * 5000.0f;
      p.Time = Stamp(2025, 5, 10, static_cast<int>(k / 60 % 24), static_cast<int>(k % 60), 0);
    }
  }
  return points;
}

TEST_F(JournalTest, RandomSivrekPointsAreReportedAndSkipped) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    // Lines left from the previous seed would otherwise satisfy the check at the end of the loop.
    status_.lines.clear();
    const std::vector<LogBook> points = RandomRecords<LogBook>(500, seed);
    const int32_t trips = device_->LogBookToLogData(points, 500);
    ExpectOnlySoundTrips(*device_, trips);
    EXPECT_FALSE(status_.lines.empty());
  }
}

TEST_F(JournalTest, MostlyRandomSivrekPointsGiveOnlySoundTrips) {
  // A single seed may give no trip at all, so acceptance is demanded of the sum over the seeds.
  int32_t total = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<LogBook> points = MostlyRandomPoints(1000, seed);
    const int32_t trips = device_->LogBookToLogData(points, 1000);
    ExpectOnlySoundTrips(*device_, trips);
    total += trips;
  }
  EXPECT_GT(total, 0);  // the checks are exercised on accepted trips too
}

TEST_F(JournalTest, RandomPathvaneTripsAreReportedAndSkipped) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    status_.lines.clear();
    std::vector<LOGPOS> trips = RandomRecords<LOGPOS>(300, seed);
    const int32_t accepted = device_->PathvaneTripsToLogData(trips);
    ExpectOnlySoundTrips(*device_, accepted);
    EXPECT_FALSE(status_.lines.empty());
  }
}

}  // namespace
