// The pieces of the unit's store that RunUnitWrite and the listings share: reading a unit's
// memories for a backup and keeping them, loading and checking a kept backup, unit.json and
// the history's lines.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "host/unit_store.h"
#include "host/unit_write.h"

namespace host::unit_backup {

// The current UTC time as "2027-01-04T05:15:00Z".
std::string UtcNowText();

// One memory image of a backup.
struct BackupFile {
  std::string file;   // "eeprom.bin", "flash-000000.bin"
  std::string holds;  // "eeprom" or "flash"
  uint32_t address = 0;
  std::vector<uint8_t> bytes;
};

struct Backup {
  std::string id;
  nlohmann::json manifest;
  std::vector<BackupFile> files;
  uint64_t Size() const;
};

// Reads `scope` from the connected unit and checks the bytes (a second read, or the unit's
// own check values where it computes them). Device-work thread. Throws StoreFailure.
std::vector<BackupFile> ReadUnit(TPathvaneSivrek& device, const WriteScope& scope);

// Keeps `files` as a new backup of `identity` in its store, reads every file back against its
// SHA-256, and prunes the store to the last three backups and those taken before a firmware
// change (and `spare`, the backup being restored). Returns its id. Throws StoreFailure.
std::string KeepBackup(const std::string& data_dir, const UnitIdentity& identity,
                       const UnitWriteRequest& request, const std::vector<BackupFile>& files,
                       const std::string& spare);

// The backups in a unit's backups folder, newest first.
std::vector<BackupSummary> ListBackupsIn(const std::string& folder);

// A kept backup with its files, each checked against the manifest. Throws StoreFailure.
Backup LoadBackup(const std::string& data_dir, const std::string& key, const std::string& id);

// Writes unit.json: `identity` and `fields` over what the record held.
void UpdateUnitRecord(const std::string& data_dir, const UnitIdentity& identity,
                      const nlohmann::json& fields);

// Appends one line to the unit's history.
void AppendHistory(const std::string& data_dir, const std::string& key,
                   const nlohmann::ordered_json& line);

// The text of a backup's contents entry: "eeprom", "flash 000000-3FFFFF".
std::string ContentsText(const std::string& holds, uint32_t address, std::size_t size);

}  // namespace host::unit_backup
