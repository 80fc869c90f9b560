// Every write to a unit goes through RunUnitWrite: it reads what the write can change, keeps
// it as a verified backup in the unit's store, runs the write and appends a line to the unit's
// history. A backup that cannot be made or verified stops the write before anything reaches
// the unit. Both hosts call it for every write they make (docs/unit-store.md).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "host/store_problem.h"

namespace host {

// A range of flash addresses.
struct FlashRange {
  uint32_t address = 0;
  uint32_t length = 0;
};

// What a write can change on the unit; the backup holds exactly this.
struct WriteScope {
  bool eeprom = false;            // the EEPROM (when the unit has one)
  std::vector<FlashRange> flash;  // flash ranges, in address order, not overlapping
};

// The scopes of this system's writes, for the connected `device`.
// Database installation: the whole flash and the EEPROM.
WriteScope DatabaseInstallScope(const TPathvaneSivrek& device);
// Firmware installation: the whole flash (the data flash is written back after the restart;
// a failure there leaves it lost) and the EEPROM.
WriteScope FirmwareInstallScope(const TPathvaneSivrek& device);
// Emptying the journal: the EEPROM.
WriteScope JournalDeleteScope(const TPathvaneSivrek& device);
// Programming `length` bytes at `address`: the whole pages that hold them.
WriteScope FlashWriteScope(const TPathvaneSivrek& device, uint32_t address, uint32_t length);

// The database a database installation puts in, kept in unit.json when it succeeds.
struct InstalledDatabase {
  std::string name;  // the database's own description
  std::string date;  // its file date in local time with its offset, "2026-12-01T00:00:00+01:00"
};

struct UnitWriteRequest {
  std::string operation;  // "database-install", "firmware-install", "journal-delete",
                          // "write-flash", "restore", ...: what history and backups show
  std::string detail;     // what exactly is written (a database's or firmware's name), or empty
  WriteScope scope;
  bool backup = true;            // false: the user declined it; the history says so
  bool firmware_change = false;  // the backup is kept for good, not among the last three
  std::string program;           // "tripbook-unit 1.4.0": the history's program and version
  uint64_t bytes = 0;            // bytes the write programs, for the history; 0 when unknown
  std::optional<InstalledDatabase> database;
  // Called on the device-work thread once the backup is kept and verified, just before the
  // write (a host's progress line); not called without a backup.
  std::function<void(const std::string& backup_id)> backup_taken;
};

// The requests of this system's writes, the same from both hosts, for the connected `device`.
// Installing entry `index` of the device's downloaded database list.
UnitWriteRequest DatabaseInstallRequest(const TPathvaneSivrek& device, int32_t index);
// Installing entry `index` of the device's downloaded firmware list.
UnitWriteRequest FirmwareInstallRequest(const TPathvaneSivrek& device, int32_t index);
// Emptying the journal.
UnitWriteRequest JournalDeleteRequest(const TPathvaneSivrek& device);

struct UnitWriteResult {
  bool written = false;  // the write ran and returned true
  bool refused = false;  // the backup could not be made or verified: the write never started
  // Why it was refused; or, with `written`, a problem with the history line after it.
  std::optional<StoreProblem> problem;
  std::string backup_id;  // the backup taken before the write; empty without one
  int32_t Error = 0;      // the write's Error and ErrorString, as the device object left them
  std::string ErrorString;
};

// Runs on the device-work thread (inside RunAsync) with `device` connected: identifies the
// unit, takes and verifies the backup of `request.scope` in the store below `data_dir` (empty:
// the default, DefaultDataDirectory), runs `write`, records the unit and appends the history
// line. `write` is called only when the backup was made and verified, or was declined.
UnitWriteResult RunUnitWrite(const std::string& data_dir, TPathvaneSivrek& device,
                             const UnitWriteRequest& request, const std::function<bool()>& write);

// Writes backup `backup_id` of the connected unit back and verifies it, itself preceded by a
// backup of what it changes unless `backup_first` is false. Refused, with nothing written,
// for another unit's backup, a damaged one, or one whose layout belongs to a firmware the unit
// no longer has. Device-work thread.
UnitWriteResult RestoreBackup(const std::string& data_dir, TPathvaneSivrek& device,
                              const std::string& backup_id, bool backup_first,
                              const std::string& program);

}  // namespace host
