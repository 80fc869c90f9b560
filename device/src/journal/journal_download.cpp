// Reading the driving journal out of a Sivrek or Pathvane unit (or out of
// the caller's flash and EEPROM images) into common records, which the
// journal checks turn into trips in LogData.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"
#include "journal/journal_points.h"
#include "journal/journal_time.h"

namespace {

constexpr int32_t kNotTripbook = -1;
constexpr int32_t kNoEeprom = -2;
constexpr int32_t kEmptyJournal = -3;
constexpr int32_t kDoesNotFit = -4;
constexpr int32_t kReadFailed = -5;
constexpr int32_t kUnknownUnit = -6;
constexpr int32_t kRolloverDefect = -100;

// Pathvane trips lie at StartLog x 16.
constexpr uint32_t kPathvaneLogUnit = 16;

// Reads `count` bytes at flash address `address` from the unit (source 0) or
// from the caller's image; an image that does not hold them all fails.
bool ReadJournalBytes(TPathvaneSivrek& device, uint8_t source, std::span<const uint8_t> flash,
                      uint64_t address, uint64_t count, uint8_t* out) {
  if (count == 0) return true;
  if (source == 0) {
    return device.ReadFlash(static_cast<uint32_t>(address), static_cast<uint32_t>(count), out);
  }
  if (address > flash.size() || count > flash.size() - address) return false;
  std::memcpy(out, flash.data() + address, count);
  return true;
}

// The caller's EEPROM image must hold every byte the loader copies.
bool EepromImageLongEnough(uint8_t source, std::span<const uint8_t> image, std::size_t needed) {
  return source == 0 || (image.data() != nullptr && image.size() >= needed);
}

// Keeps the points whose time stamp is good (correcting their dates) and
// orders them by the moment they were stored; among equal times the earlier
// point comes first. Returns the number kept, which is also the new size of `points`.
std::size_t KeepDatedPointsInTimeOrder(TPathvaneSivrek& device, std::vector<LogBook>& points) {
  // Taken only below this local time; later times cannot be ordered.
  const TDateTime last_orderable = platform::EncodeDate(2099, 12, 31);
  JournalTime time;
  std::vector<std::pair<TDateTime, std::size_t>> order;
  order.reserve(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    DATETIME& t = points[k].Time;
    TDateTime local = 0;
    TDateTime instant = 0;  // local times repeat an hour when summer time ends
    if (GoodDateTimeAt(device, time, t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, local,
                       &instant) &&
        local < last_orderable) {
      order.emplace_back(instant, k);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<LogBook> kept;
  kept.reserve(order.size());
  for (const auto& [instant, k] : order) kept.push_back(points[k]);
  points = std::move(kept);
  return points.size();
}

int32_t DownloadSivrek(TPathvaneSivrek& d, bool include_all, uint8_t source,
                       std::span<const uint8_t> flash, std::span<const uint8_t> eeprom) {
  const std::size_t ee_bytes = std::min<std::size_t>(d.eepromsize, sizeof(EEPROM_data));
  if (!EepromImageLongEnough(source, eeprom, ee_bytes) ||
      !d.LoadSivrekEE(true, source, eeprom.data())) {
    return kNoEeprom;
  }
  if (d.Date7168Bug) return kRolloverDefect;
  if (!d.LoadSivrekFlashMap(source, flash)) return kDoesNotFit;
  const MapDataStruct& area = d.SivrekFlashRecord.Log;

  const uint64_t count = include_all ? area.Records : uint64_t{d.SivrekEE.TripbookCount};
  if (count == 0) return kEmptyJournal;
  if (count > area.Records) return kDoesNotFit;
  const bool long_points = HasLongJournalPoints(d.Sivrek_Type);
  const uint64_t bytes = count * (long_points ? sizeof(LogBook) : sizeof(TripbookData));
  if (bytes > uint64_t{area.Stop} + 1 - area.Start) return kDoesNotFit;

  std::vector<LogBook> points;
  if (long_points) {
    points.resize(count + 1);
    if (!ReadJournalBytes(d, source, flash, area.Start, bytes,
                          reinterpret_cast<uint8_t*>(points.data()))) {
      return kReadFailed;
    }
  } else {
    std::vector<uint8_t> raw(bytes);
    if (!ReadJournalBytes(d, source, flash, area.Start, bytes, raw.data())) return kReadFailed;
    points.resize(count + 1);
    for (std::size_t k = 0; k < count; ++k) {
      TripbookData stored{};
      std::memcpy(RecordBytes(stored).data(), raw.data() + k * sizeof(TripbookData),
                  sizeof(TripbookData));
      points[k] = ShortPointToLogBook(stored);
    }
  }
  points[count] = TripInProgress(d.SivrekEE);

  std::size_t kept = points.size();
  if (include_all) kept = KeepDatedPointsInTimeOrder(d, points);
  d.lb = std::move(points);
  d.lb_size = static_cast<uint32_t>(kept);

  const int32_t trips = d.LogBookToLogData(d.lb, static_cast<int32_t>(kept));
  if (d.Date7168Bug) {
    d.lb.clear();
    d.lb_size = 0;
    return kRolloverDefect;
  }
  return trips;
}

int32_t DownloadPathvane(TPathvaneSivrek& d, uint8_t source, std::span<const uint8_t> flash,
                         std::span<const uint8_t> eeprom) {
  const std::size_t ee_bytes = std::min<std::size_t>(d.eepromsize, sizeof(PATHVANEEE_STRUCT));
  if (!EepromImageLongEnough(source, eeprom, ee_bytes) ||
      !d.LoadPathvaneEE(source, eeprom.data())) {
    return kNoEeprom;
  }
  const PATHVANEEE_STRUCT& ee = d.PathvaneEE;
  const uint32_t count = ee.NumLog;
  if (count == 0) return kEmptyJournal;
  // A count beyond the capacity, or trips beyond the end of the unit's
  // flash, is a damaged EEPROM, not a journal.
  const uint32_t capacity = ee.MaxLog;
  if (capacity != 0 && count > capacity) return kDoesNotFit;
  const uint64_t address = uint64_t{ee.StartLog} * kPathvaneLogUnit;
  const uint64_t bytes = uint64_t{count} * sizeof(LOGPOS);
  if (source == 0 && d.flashsize != 0 && address + bytes > d.flashsize) return kDoesNotFit;

  std::vector<LOGPOS> trips(count);
  if (!ReadJournalBytes(d, source, flash, address, bytes,
                        reinterpret_cast<uint8_t*>(trips.data()))) {
    return kReadFailed;
  }
  LOGPOS& now = trips.back();
  now.StopLat = ee.LastLat;
  now.StopLon = ee.LastLon;
  now.StopYear = ee.LastYear;
  now.StopMonth = ee.LastMonth;
  now.StopDay = ee.LastDay;
  now.StopHour = ee.LastHour;
  now.StopMinute = ee.LastMinute;
  now.Distance = ee.TripLog;
  return d.PathvaneTripsToLogData(trips);
}

}  // namespace

int32_t TPathvaneSivrek::DownloadTripbook(bool IncludeAll) {
  return DownloadTripbook(IncludeAll, 0, {}, {});
}

int32_t TPathvaneSivrek::DownloadTripbook(bool IncludeAll, uint8_t Source,
                                          std::span<const uint8_t> FlashBuffer,
                                          std::span<const uint8_t> EeBuffer) {
  Date7168Bug = false;
  lb.clear();
  lb_size = 0;
  if (!IsTripbook) return kNotTripbook;
  if (IsSivrek) return DownloadSivrek(*this, IncludeAll, Source, FlashBuffer, EeBuffer);
  if (IsPathvane) return DownloadPathvane(*this, Source, FlashBuffer, EeBuffer);
  return kUnknownUnit;
}
