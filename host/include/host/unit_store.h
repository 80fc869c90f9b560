// The store of each unit this computer has written to: DATA/tripbook-unit/units/<key>/ with
// unit.json (what the unit is and was last seen holding), backups/<id>/ (manifest.json and the
// memory images) and history.jsonl (one line per write). docs/unit-store.md has the formats.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "host/offline_images.h"

namespace host {

// $XDG_DATA_HOME/tripbook-unit, or ~/.local/share/tripbook-unit without the variable.
std::string DefaultDataDirectory();
// `data_dir` when given (--data-dir), else the default.
std::string DataDirectory(const std::string& data_dir);
// --data-dir DIR, in the app's default group; `help` is the host's wording.
void AddDataDirOption(CLI::App& app, std::string& data_dir, const std::string& help);

// What identifies a unit and what it is.
struct UnitIdentity {
  std::string key;       // "sivrek-00000000075BCD15", "pathvane-12345"; the store's folder name
  std::string kind;      // "sivrek" or "pathvane"
  std::string serial;    // as in the key; "none" where the unit has none
  std::string name;      // UnitNameString
  std::string firmware;  // "1.9", with the build kind where the unit tells it ("1.9c3")
  std::string memory;    // MemoryTypeString
  uint32_t flash_size = 0;
  uint32_t eeprom_size = 0;
  std::vector<std::string> options;  // "Tripbook", "Cam", ...
  // The identification record as the unit sends it, in hexadecimal (SIVREK_TYPE or D18), and
  // the memory of an older Pathvane ("24FC256"): what --sivrek-type, --pathvane-id and
  // --memory take to describe the unit offline.
  std::string identification;
  std::string offline_memory;
};

// Reads the serial number of the connected unit (device-work thread); nothing when it cannot
// be read. Sivrek units keep one in their program-flash data; Pathvane units send theirs in
// their identification; a Pathvane whose serial is 0 has none and gets "none" with its model.
std::optional<UnitIdentity> IdentifyUnit(TPathvaneSivrek& device);
// The same from what the device object holds, without asking the unit: for a Sivrek, the
// serial number its last GetSerial loaded (a host calls it when it connects).
std::optional<UnitIdentity> HeldIdentity(const TPathvaneSivrek& device);
// The firmware text of the connected unit as UnitIdentity has it.
std::string FirmwareText(const TPathvaneSivrek& device);
// The capability names of the connected unit: "Tripbook", "GPSTalkCapable", "PayStation",
// "Cam", "GPRS", "WIFI", "Pic32", "BLE", "FirmwareUpdateable", "FlashChecksum", as set.
std::vector<std::string> UnitCapabilities(const TPathvaneSivrek& device);

// A unit's folder below the data directory.
std::string UnitFolder(const std::string& data_dir, const std::string& key);

// unit.json as last written; nothing when there is none or it is unreadable.
std::optional<nlohmann::json> ReadUnitRecord(const std::string& data_dir, const std::string& key);

// A backup as the list shows it.
struct BackupSummary {
  std::string id;         // its folder name, the UTC time it was taken: "20270104T051500Z"
  std::string time;       // "2027-01-04T05:15:00Z"
  std::string operation;  // the write it was taken for
  std::string firmware;   // the unit's firmware then
  std::vector<std::string> contents;  // "eeprom", "flash 000000-3FFFFF", ...
  uint64_t size = 0;                  // bytes of the images
  bool kept = false;                  // taken before a firmware change: never pruned
  bool whole_flash = false;           // holds the whole flash
  bool readable = true;               // false: its manifest is missing or damaged
};
// The unit's backups, newest first.
std::vector<BackupSummary> ListBackups(const std::string& data_dir, const std::string& key);

// The unit's history: its lines, oldest first, and how many damaged lines were skipped.
struct History {
  std::vector<nlohmann::ordered_json> entries;
  std::vector<int> skipped_lines;  // line numbers (from 1) that could not be read
};
History ReadHistory(const std::string& data_dir, const std::string& key);

// A unit seen before, for the list shown with no unit attached.
struct KnownUnit {
  std::string key;
  nlohmann::json record;      // its unit.json
  std::string last_seen;      // UTC time
  std::string last_journal;   // the unit's latest journal entry then, UTC ("…Z"), or empty
  std::string latest_backup;  // the newest readable backup's id, or empty
  std::string latest_images;  // the newest readable backup of the whole flash, or empty
};
std::vector<KnownUnit> ListKnownUnits(const std::string& data_dir);

// The images of a backup, as an offline unit opens them (OfflineImages): the flash ranges at
// their addresses in an image of the whole flash (0xFF elsewhere) and the EEPROM. Throws
// StoreFailure when the backup is missing or damaged (its files checked against the manifest).
struct BackupImages {
  nlohmann::json manifest;
  std::vector<uint8_t> flash;
  std::vector<uint8_t> eeprom;
};
BackupImages ReadBackupImages(const std::string& data_dir, const std::string& key,
                              const std::string& backup_id);
// The offline unit a backup's manifest describes (its identification and memory); the image
// files are left for the caller.
OfflineUnitOptions BackupUnitOptions(const nlohmann::json& manifest);

}  // namespace host
