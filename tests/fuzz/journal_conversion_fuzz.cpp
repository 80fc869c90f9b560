// Arbitrary journal points paired into trips (Sivrek) and arbitrary Pathvane trips checked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/journal/journal_records.h"
#include "fuzz_device.h"

namespace {

template <typename Record>
std::vector<Record> Records(const uint8_t* data, size_t size) {
  std::vector<Record> records(size / sizeof(Record));
  if (!records.empty()) std::memcpy(records.data(), data, records.size() * sizeof(Record));
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::FuzzDevice d;
  if ((data[0] & 1) == 0) {
    const std::vector<LogBook> points = Records<LogBook>(data + 1, size - 1);
    // A count beyond the points handed over must be cut to them.
    const int32_t logmax = static_cast<int32_t>(points.size()) + (data[0] >> 1) % 3 - 1;
    d.device->IsSivrek = true;
    d.device->LogBookToLogData(points, logmax);
  } else {
    std::vector<LOGPOS> trips = Records<LOGPOS>(data + 1, size - 1);
    d.device->IsPathvane = true;
    d.device->PathvaneTripsToLogData(trips);
  }
  return 0;
}
