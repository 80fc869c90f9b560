// Emulated units whose memories hold a driving journal: the two trips' points of a Sivrek unit
// (19-byte points) and the three trips of a Pathvane unit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "journal_images.h"
#include "journal_scenarios.h"
#include "unit_emulator/unit_description.h"

namespace unit_window_test {

inline constexpr uint32_t kJournalStart = 0x20000;

// The points from slot 0 of a journal area of `slot_count` points.
inline tools::unit_emulator::UnitDescription SivrekJournalUnit(uint32_t slot_count = 100) {
  using namespace journal_images;
  namespace ue = tools::unit_emulator;
  ue::UnitDescription unit =
      ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true}, 1, 9);
  const std::vector<Point> points = TwoTrips(false);
  const uint32_t stop = kJournalStart + slot_count * 19 - 1;
  SivrekFlash flash(stop + 1, kJournalStart, stop, slot_count);
  flash.Points(points, false);
  std::copy(flash.bytes.begin(), flash.bytes.end(), unit.flash.begin());
  SetSivrekJournal(unit.eeprom, kLastLat, kLastLon, kLastTime, kLastMeter,
                   static_cast<uint16_t>(points.size()), 3);
  return unit;
}

inline tools::unit_emulator::UnitDescription PathvaneJournalUnit() {
  using namespace journal_images;
  namespace ue = tools::unit_emulator;
  ue::UnitDescription unit = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  const PathvaneJournal journal = ThreeTripsJournal();
  PutTrips(unit.flash, uint32_t{journal.start_log} * 16, ThreeTrips());
  SetPathvaneJournal(unit.eeprom, journal);
  return unit;
}

}  // namespace unit_window_test
