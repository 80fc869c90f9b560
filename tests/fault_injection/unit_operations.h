// The device operations that talk to a unit, each with a unit prepared so that the operation
// succeeds when nothing goes wrong: the memories it needs, the entry it installs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "database_entry.h"
#include "device/pathvane_sivrek.h"
#include "journal_scenarios.h"
#include "position_images.h"
#include "sivrek_image.h"
#include "unit_emulator/emulated_unit.h"

namespace fault_injection {

namespace ue = tools::unit_emulator;

enum class Operation { kConnect, kReadFlash, kProgramFlash, kDownloadTripbook, kInstallDatabase };

inline const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::kConnect:
      return "Connect";
    case Operation::kReadFlash:
      return "ReadFlash";
    case Operation::kProgramFlash:
      return "ProgramFlash";
    case Operation::kDownloadTripbook:
      return "DownloadTripbook";
    case Operation::kInstallDatabase:
      return "InstallDatabase";
  }
  return "?";
}

// Where the journal lies in the Sivrek images.
inline constexpr uint32_t kJournalStart = 0x20000;
inline constexpr uint32_t kJournalStop = 0x2FFFF;
inline constexpr uint32_t kJournalSlots = 100;

// A Sivrek database of a few cameras for installation.
inline std::vector<uint8_t> SivrekDatabase(uint32_t& top) {
  constexpr uint32_t kCamStart = 0x200;
  constexpr uint32_t kCameras = 4;
  top = kCamStart + kCameras * 10;
  SivrekImage image(top, 0x00);
  image.Area(FlashAreaType::Cam, kCamStart, top - 1, kCameras);
  for (uint32_t k = 0; k < kCameras; ++k) {
    position_images::PutKameraPos(image.bytes, kCamStart + k * 10,
                                  59.0f + 0.01f * static_cast<float>(k), 15.0f, 70, 1);
  }
  return image.bytes;
}

// A Pathvane database of a few positions for installation.
inline std::vector<uint8_t> PathvaneDatabase(uint32_t& top) {
  constexpr uint16_t kPositions = 3;
  std::vector<uint8_t> image(16 + std::size_t{kPositions} * 10, 0);
  position_images::PutPathvaneConfig(image, kPositions);
  for (uint16_t k = 0; k < kPositions; ++k) {
    position_images::PutMemPos(image, 16 + std::size_t{k} * 10,
                               59.0f + 0.001f * static_cast<float>(k), 15.0f, 1, 70);
  }
  top = static_cast<uint32_t>(image.size());
  return image;
}

inline bool IsPathvaneKind(ue::UnitKind kind) {
  return kind == ue::UnitKind::kPathvaneCurrent || ue::IsFtdiKind(kind);
}

// A unit of `kind` on which `operation` succeeds.
inline ue::UnitDescription UnitFor(Operation operation, ue::UnitKind kind) {
  using namespace journal_images;
  if (IsPathvaneKind(kind)) {
    ue::UnitDescription unit = ue::DescribeUnit(kind);
    if (operation == Operation::kDownloadTripbook) {
      const PathvaneJournal journal = ThreeTripsJournal();
      PutTrips(unit.flash, uint32_t{journal.start_log} * 16, ThreeTrips());
      SetPathvaneJournal(unit.eeprom, journal);
    }
    if (operation == Operation::kInstallDatabase) {
      // Room for the database's positions in the unit's own configuration block.
      position_images::PutPathvaneConfig(unit.flash, 2);
    }
    return unit;
  }
  const bool long_points = kind == ue::UnitKind::kSivrekPic32;
  ue::UnitDescription unit = ue::DescribeSivrek(kind, {.cam = true, .tripbook = true}, 1, 9);
  if (operation == Operation::kDownloadTripbook) {
    SivrekFlash flash(kJournalStop + 1, kJournalStart, kJournalStop, kJournalSlots);
    const std::vector<Point> points = TwoTrips(long_points);
    flash.Points(points, long_points);
    std::copy(flash.bytes.begin(), flash.bytes.end(), unit.flash.begin());
    SetSivrekJournal(unit.eeprom, kLastLat, kLastLon, kLastTime, kLastMeter,
                     static_cast<uint16_t>(points.size()), 3);
  }
  return unit;
}

// What the operation needs on the device object before it runs (after the connection).
inline void PrepareFor(Operation operation, TPathvaneSivrek& device) {
  if (operation != Operation::kInstallDatabase) return;
  uint32_t top = 0;
  const std::vector<uint8_t> image =
      device.IsPathvane ? PathvaneDatabase(top) : SivrekDatabase(top);
  device.MainProgram = 4;
  install_test::Offer(device, install_test::Downloaded(image, top));
}

// Runs the operation; true when it reports success.
inline bool RunOperation(Operation operation, TPathvaneSivrek& device, bool ftdi) {
  switch (operation) {
    case Operation::kConnect:
      return device.Connect(true, true, ftdi, false);
    case Operation::kReadFlash: {
      std::vector<uint8_t> data(10000);
      return device.ReadFlash(0x1000, static_cast<uint32_t>(data.size()), data.data());
    }
    case Operation::kProgramFlash: {
      const std::vector<uint8_t> data(std::size_t{device.pagesize} * 2, 0x5A);
      return device.ProgramFlash(16 * int32_t{device.pagesize}, static_cast<int32_t>(data.size()),
                                 data.data(), true);
    }
    case Operation::kDownloadTripbook:
      return device.DownloadTripbook(false) > 0;
    case Operation::kInstallDatabase:
      return device.InstallDatabase(0, false, 5);
  }
  return false;
}

}  // namespace fault_injection
