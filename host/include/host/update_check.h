// Whether a connected unit is up to date: its catalogues on the maker's web server (databases and
// firmware) fetched and set against what the unit holds. Both hosts run this one check, on the
// device-work thread; it downloads the newest database and firmware offered, so that an update
// made from the result fetches nothing again. Nothing is written to the unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "platform/datetime.h"

namespace host {

// What the unit's store knows of the database installed from here: the database's own file name
// (empty where the store keeps none), description and date (its file date on the server).
struct InstalledDatabaseRecord {
  std::string file_name;
  std::string description;
  TDateTime date = 0;
};

struct DatabaseStatus {
  enum class Installed {
    kRecorded,  // installed from here: `installed_name` and `installed_date` are its own
    kUnitDay,   // a Sivrek EEPROM's day of installation, in `installed_date`
    kUnknown,
  };
  Installed installed = Installed::kUnknown;
  std::string installed_name;
  TDateTime installed_date = 0;

  bool offered = false;  // a database for this unit was listed and downloaded
  int32_t index = -1;    // of the offered one in the device object's DatabaseList
  std::string description;
  std::string file_name;  // the image's name on the server
  std::string archive;    // the archive's file name
  TDateTime date = 0;     // the offered database's file date
  uint32_t bytes = 0;     // what installing it programs (its used length)
  // Offered and not what the unit holds: dated after the recorded database, on or after the
  // unit's day of installation, or the installed one unknown.
  bool newer = false;
};

struct FirmwareStatus {
  std::string unit_version;  // "1.9"
  bool offered = false;      // a firmware file for this unit was listed and downloaded
  int32_t index = -1;        // of the offered one in the device object's FirmwareList
  std::string file_name;
  std::string description;  // the catalogue's text for it
  std::string version;      // the catalogue's version for it ("2.1"); Sivrek: CURRENT_VER
  bool personal = false;    // made for this one unit
  uint32_t bytes = 0;       // the image's length as programmed
  bool newer = false;       // offered and newer than the unit's
};

// A catalogue or a file that could not be had or used. The check goes on with the rest. One
// catalogue can fail both parts (sivrek.txt): a host says the same text once.
struct CheckProblem {
  enum class Part { kDatabases, kFirmware };
  Part part = Part::kDatabases;
  // Why, in Swedish: the device library's own text, or where it leaves none, what was not had.
  std::string text;
};

struct UpdateCheck {
  DatabaseStatus database;
  FirmwareStatus firmware;
  std::vector<CheckProblem> problems;

  bool Newer() const { return database.newer || firmware.newer; }
};

// Runs on the device-work thread with the unit connected and the servers given to the device.
// `installed` is the unit store's record of the database installed from here, if it has one.
// Cancelled ends it early; what was not checked then counts as not offered.
UpdateCheck CheckForUpdates(TPathvaneSivrek& device,
                            const std::optional<InstalledDatabaseRecord>& installed);

// The unit's firmware version as "HI.LO".
std::string UnitFirmwareVersion(const TPathvaneSivrek& device);
// A version "MAJOR.MINOR" of decimal numbers (up to 255 each), as "CURRENT_VER" gives it.
std::optional<std::pair<uint8_t, uint8_t>> ParseFirmwareVersion(const std::string& text);
// The day of installation a Sivrek EEPROM holds (its database date bytes), if they are a date.
std::optional<TDateTime> UnitDatabaseDay(const TPathvaneSivrek& device);

// tripbook-unit's line for a problem: which check failed, then the library's text.
std::string EnglishCheckProblemText(const CheckProblem& problem);

}  // namespace host
