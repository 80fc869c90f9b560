// Units and web-server files for the update check: a Sivrek unit at firmware 1.9 holding an older
// database, a catalogue whose current firmware is 2.4 with the database offered for both
// versions, and the Pathvane unit with its position file and "quillon/fw.txt".
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database_scenario.h"
#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"
#include "firmware_images.h"
#include "hex_digits.h"
#include "position_images.h"
#include "test_zip.h"
#include "unit_emulator/unit_description.h"
#include "unit_emulator/unit_model.h"

namespace update_scenario {

namespace ue = tools::unit_emulator;

inline constexpr uint8_t kNewHi = 2;
inline constexpr uint8_t kNewLo = 4;
inline constexpr char kFirmwareText[] = "Sivrek 2.4";
// EEPROM bytes of the database's day of installation (year - 2000, month, day).
inline constexpr std::size_t kDatabaseDateOffset = 81;

// The Sivrek unit (32 Mbit, cameras, hardware 0: the small firmware image) at `hi`.`lo`.
inline ue::UnitDescription SivrekUnit(uint8_t hi = 1, uint8_t lo = 9) {
  ue::UnitDescription d = database_scenario::OlderDatabaseUnit();
  d.identification =
      ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {.cam = true}, hi, lo, 0);
  d.restart_absence = std::chrono::milliseconds(300);
  return d;
}

// The unit as it is after the update: the new firmware, and a day of installation after the
// offered database's date.
inline ue::UnitDescription UpToDateSivrekUnit() {
  ue::UnitDescription d = SivrekUnit(kNewHi, kNewLo);
  d.eeprom[kDatabaseDateOffset] = 26;
  d.eeprom[kDatabaseDateOffset + 1] = 6;
  d.eeprom[kDatabaseDateOffset + 2] = 1;
  ue::SealSivrekEeprom(d.eeprom);
  return d;
}

// "sivrek.txt": current firmware 2.4, "db.bin" (cameras) for the unit at 1.9 and at 2.4.
inline std::string Catalogue(const ue::UnitDescription& unit, const std::string& current = "2.4") {
  const std::vector<uint8_t>& id = unit.identification;  // Ver_Hi, Ver_Lo, HW_Ver, config
  auto line = [&id](uint8_t hi, uint8_t lo) {
    return "DB 0602" + test_support::HexDigits({id[3], id[4], id[5], hi, lo}) + " db.bin 00 01\r\n";
  };
  return "MIN_VER 1.0\r\nCURRENT_VER " + current + "\r\n" + line(1, 9) + line(kNewHi, kNewLo) +
         "NAME_DB 01 Sverige\r\n";
}

inline std::vector<uint8_t> DatabaseArchive() {
  test_zip::Entry entry = test_zip::Named("db.bin", database_scenario::DatabaseImage());
  entry.deflate = true;
  return test_zip::Make({entry});
}

inline std::vector<uint8_t> SivrekFirmwareFile() {
  return firmware_test::SivrekFirmware(firmware_test::kSmallProgram, kFirmwareText);
}

// The new firmware answers identification with its own version once the unit restarts.
inline void ComeBackWithNewFirmware(ue::UnitModel& model) {
  model.SetHeardHandler([&model](const ue::HeardCommand& command) {
    if (command.letter == 'h') {
      model.SetIdentification(
          ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {.cam = true}, kNewHi, kNewLo, 0));
    }
  });
}

// Pathvane: `count` Swedish positions in the maker's record file.
inline std::vector<uint8_t> PathvanePositionFile(std::size_t count = 3) {
  std::vector<uint8_t> bytes;
  for (std::size_t k = 0; k < count; ++k) {
    FileRecord record{};
    record.Latitude = TPathvaneSivrek::FloatToPic32(58.0f + 0.1f * static_cast<float>(k));
    record.Longitude = TPathvaneSivrek::FloatToPic32(15.5f);
    record.Flags = 0x01;
    record.SpeedLimit = 70;
    std::memcpy(record.CountryCode, "se", 2);
    const auto raw = RecordBytes(record);
    bytes.insert(bytes.end(), raw.begin(), raw.end());
  }
  return bytes;
}

inline std::vector<uint8_t> PathvaneArchive() {
  test_zip::Entry entry = test_zip::Named("Pathvane.OUT", PathvanePositionFile());
  entry.deflate = true;
  return test_zip::Make({entry});
}

// The current Pathvane unit (2.9, hardware 0x41) with a configuration block and one position.
inline ue::UnitDescription PathvaneUnit() {
  using namespace position_images;
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  std::vector<uint8_t> flash(16 + 10, 0xFF);
  PutPathvaneConfig(flash, 1);
  PutMemPos(flash, 16, 59.40f, 18.10f, 0x01, 50);
  std::copy(flash.begin(), flash.end(), d.flash.begin());
  return d;
}

// "quillon/fw.txt": 3.1 for every unit of hardware 0x41, and an older 2.5.
inline constexpr char kPathvaneCatalogue[] = "2,5,65,0,old.hex\n3,1,65,0,general.hex\n";

}  // namespace update_scenario
