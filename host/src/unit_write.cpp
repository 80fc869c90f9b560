#include "host/unit_write.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>

#include "device/base/record_bytes.h"
#include "host/sleep_inhibitor.h"
#include "host/store_problem.h"
#include "host/text_format.h"
#include "host/unit_records.h"
#include "host/unit_store.h"
#include "unit_backup.h"

namespace host {
namespace {

using Kind = StoreProblem::Kind;
using unit_backup::BackupFile;

WriteScope WholeUnit(const TPathvaneSivrek& device) {
  WriteScope scope;
  scope.eeprom = true;
  if (device.flashsize > 0) scope.flash.push_back({0, device.flashsize});
  return scope;
}

// The database date a Sivrek EEPROM names ("2026-12-13"), or null.
nlohmann::json DatabaseDate(const std::vector<uint8_t>& eeprom) {
  constexpr std::size_t year = offsetof(EEPROM_data, DB_Year);
  if (eeprom.size() <= year + 2) return nullptr;
  const int month = eeprom[year + 1];
  const int day = eeprom[year + 2];
  if (month < 1 || month > 12 || day < 1 || day > 31) return nullptr;
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2000 + eeprom[year], month, day);
  return text;
}

const std::vector<uint8_t>* EepromOf(const std::vector<BackupFile>& files) {
  for (const BackupFile& file : files) {
    if (file.holds == "eeprom") return &file.bytes;
  }
  return nullptr;
}

// What the history says the unit held: its firmware, its database (the name this store
// recorded when it installed it, and for a Sivrek the date its EEPROM names) and the bytes
// concerned.
nlohmann::ordered_json UnitState(const TPathvaneSivrek& device, const nlohmann::json& record,
                                 const std::vector<uint8_t>* eeprom, uint64_t bytes) {
  nlohmann::ordered_json database = {{"name", nullptr}, {"date", nullptr}};
  if (record.contains("installed_database") && record["installed_database"].is_object()) {
    database["name"] = record["installed_database"].value("name", "");
  }
  if (device.IsSivrek && eeprom != nullptr) database["date"] = DatabaseDate(*eeprom);
  return {{"firmware", FirmwareText(device)}, {"database", database}, {"bytes", bytes}};
}

// The Sivrek EEPROM after a write, read without disturbing the write's Error and ErrorString.
std::vector<uint8_t> EepromAfter(TPathvaneSivrek& device) {
  const int32_t error = device.Error;
  const std::string text = device.ErrorString;
  std::vector<uint8_t> bytes;
  if (device.IsConnected && device.IsSivrek && device.LoadSivrekEE(false)) {
    bytes.assign(device.InBuffer.begin(), device.InBuffer.begin() + device.eepromsize);
  }
  device.Error = error;
  device.ErrorString = text;
  return bytes;
}

UnitWriteResult Refused(StoreProblem problem) {
  UnitWriteResult result;
  result.refused = true;
  result.problem = std::move(problem);
  return result;
}

UnitWriteResult RunWrite(const std::string& data_dir, TPathvaneSivrek& device,
                         const UnitIdentity& identity, const UnitWriteRequest& request,
                         const std::function<bool()>& write, const std::string& spare) {
  // The computer stays awake from the backup to the history line, however the write ends.
  const SleepInhibitor awake(InhibitorWho(request.program),
                             "Writing to the unit: " + request.operation);
  const nlohmann::json record =
      ReadUnitRecord(data_dir, identity.key).value_or(nlohmann::json::object());
  nlohmann::ordered_json line = {{"time", unit_backup::UtcNowText()},
                                 {"program", request.program},
                                 {"operation", request.operation},
                                 {"detail", request.detail}};
  std::vector<BackupFile> files;
  UnitWriteResult result;
  try {
    nlohmann::json seen = {{"last_seen", line["time"]}};
    if (device.IsTripbook) seen["last_journal"] = LatestJournalEntryText(device);
    // The record comes first: a store that cannot be written refuses before the unit is read.
    unit_backup::UpdateUnitRecord(data_dir, identity, seen);
    if (request.backup) {
      files = unit_backup::ReadUnit(device, request.scope);
      result.backup_id = unit_backup::KeepBackup(data_dir, identity, request, files, spare);
    }
  } catch (const StoreFailure& failure) {
    line["result"] = "refused";
    line["refusal"] = failure.what();
    line["backup"] = nullptr;
    try {
      unit_backup::AppendHistory(data_dir, identity.key, line);
    } catch (const StoreFailure&) {
      // The store is what failed; the refusal itself is reported to the user.
    }
    return Refused(failure.Problem());
  } catch (const std::filesystem::filesystem_error& error) {
    return Refused(FileOperationProblem(error.path1().string(), error.code().value()));
  }
  uint64_t backup_bytes = 0;
  for (const BackupFile& file : files) backup_bytes += file.bytes.size();
  line["before"] = UnitState(device, record, EepromOf(files), backup_bytes);

  if (!result.backup_id.empty() && request.backup_taken) request.backup_taken(result.backup_id);
  device.Error = 0;
  device.ErrorString.clear();
  result.written = write();
  result.Error = device.Error;
  result.ErrorString = device.ErrorString;

  const std::vector<uint8_t> eeprom_after =
      result.written && request.scope.eeprom ? EepromAfter(device) : std::vector<uint8_t>();
  nlohmann::json updated = record;
  if (result.written && request.database) {
    updated["installed_database"] = {{"name", request.database->name},
                                     {"date", request.database->date}};
  }
  line["after"] = UnitState(device, updated, eeprom_after.empty() ? nullptr : &eeprom_after,
                            result.written ? request.bytes : 0);
  line["result"] = result.written ? "written" : "failed";
  line["Error"] = result.Error;
  line["ErrorString"] = result.ErrorString;
  line["backup"] =
      result.backup_id.empty() ? nlohmann::json(nullptr) : nlohmann::json(result.backup_id);
  line["backup_declined"] = !request.backup;
  try {
    nlohmann::json fields = {{"last_seen", unit_backup::UtcNowText()}};
    if (device.IsTripbook) fields["last_journal"] = LatestJournalEntryText(device);
    if (updated.contains("installed_database")) {
      fields["installed_database"] = updated["installed_database"];
    }
    UnitIdentity now = identity;
    now.firmware = FirmwareText(device);
    unit_backup::UpdateUnitRecord(data_dir, now, fields);
    unit_backup::AppendHistory(data_dir, identity.key, line);
  } catch (const StoreFailure& failure) {
    result.problem = failure.Problem();
  }
  return result;
}

// Writes a backup's images back and checks them: the flash with a read-back, the EEPROM by
// reading it again. Sets Error and ErrorString as the device operations do.
bool WriteBack(TPathvaneSivrek& device, const std::vector<BackupFile>& files) {
  for (const BackupFile& file : files) {
    if (file.holds != "flash") continue;
    if (!device.ProgramFlash(static_cast<int32_t>(file.address),
                             static_cast<int32_t>(file.bytes.size()), file.bytes.data(), true)) {
      return false;
    }
  }
  const std::vector<uint8_t>* eeprom = EepromOf(files);
  if (eeprom == nullptr || device.eepromsize == 0) return true;
  // The bytes this system ever writes: a Sivrek image's 256 (or the whole smaller EEPROM), a
  // Pathvane's offsets 16 to 44.
  std::size_t first = 0;
  std::size_t end = 0;
  std::vector<uint8_t> written;
  if (device.IsSivrek) {
    auto image = device.SivrekEE._byte();
    end = std::min<std::size_t>({image.size(), eeprom->size(), device.eepromsize});
    std::copy(eeprom->begin(), eeprom->begin() + static_cast<std::ptrdiff_t>(end), image.begin());
    if (!device.SaveSivrekEE()) return false;
    written.assign(image.begin(), image.end());  // with the check bytes SaveSivrekEE computed
  } else {
    auto image = RecordBytes(device.PathvaneEE);
    first = 16;
    end = std::min<std::size_t>({image.size(), eeprom->size(), device.eepromsize});
    std::copy(eeprom->begin(), eeprom->begin() + static_cast<std::ptrdiff_t>(end), image.begin());
    if (!device.SavePathvaneEE()) return false;
    written.assign(eeprom->begin(), eeprom->end());
  }
  const bool read = device.IsSivrek ? device.LoadSivrekEE(false) : device.LoadPathvaneEE();
  if (!read) return false;
  for (std::size_t i = first; i < end; ++i) {
    if (device.InBuffer[i] != written[i]) {
      char text[64];
      std::snprintf(text, sizeof text, "Verifieringsfel i EEPROM på adress %06zXh.", i);
      device.Error = -8;
      device.ErrorString = text;
      return false;
    }
  }
  return true;
}

}  // namespace

WriteScope DatabaseInstallScope(const TPathvaneSivrek& device) {
  return WholeUnit(device);
}

WriteScope FirmwareInstallScope(const TPathvaneSivrek& device) {
  return WholeUnit(device);
}

WriteScope JournalDeleteScope(const TPathvaneSivrek&) {
  WriteScope scope;
  scope.eeprom = true;
  return scope;
}

WriteScope FlashWriteScope(const TPathvaneSivrek& device, uint32_t address, uint32_t length) {
  WriteScope scope;
  if (length == 0) return scope;
  const uint64_t page = device.pagesize == 0 ? device.flashsize : device.pagesize;
  uint64_t start = address;
  uint64_t end = uint64_t{address} + length;
  if (page > 0) {
    start -= start % page;
    end = (end + page - 1) / page * page;
  }
  end = std::min<uint64_t>(end, device.flashsize);
  if (end > start) {
    scope.flash.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
  }
  return scope;
}

UnitWriteRequest DatabaseInstallRequest(const TPathvaneSivrek& device, int32_t index) {
  const DatabaseListStruct& entry = device.DatabaseList.at(static_cast<std::size_t>(index));
  UnitWriteRequest request;
  request.operation = "database-install";
  request.detail = entry.Description;
  request.scope = DatabaseInstallScope(device);
  request.bytes = entry.TopAddress;
  request.database = InstalledDatabase{entry.Description, IsoLocalWithOffset(entry.FileDate)};
  return request;
}

UnitWriteRequest FirmwareInstallRequest(const TPathvaneSivrek& device, int32_t index) {
  UnitWriteRequest request;
  request.operation = "firmware-install";
  request.detail = device.FirmwareList.at(static_cast<std::size_t>(index)).Description;
  request.scope = FirmwareInstallScope(device);
  request.firmware_change = true;
  return request;
}

UnitWriteRequest JournalDeleteRequest(const TPathvaneSivrek& device) {
  UnitWriteRequest request;
  request.operation = "journal-delete";
  request.scope = JournalDeleteScope(device);
  request.bytes = device.eepromsize;
  return request;
}

UnitWriteResult RunUnitWrite(const std::string& data_dir, TPathvaneSivrek& device,
                             const UnitWriteRequest& request, const std::function<bool()>& write) {
  const std::optional<UnitIdentity> identity = IdentifyUnit(device);
  if (!identity) return Refused(StoreProblem(Kind::kUnitUnknown));
  return RunWrite(data_dir, device, *identity, request, write, {});
}

UnitWriteResult RestoreBackup(const std::string& data_dir, TPathvaneSivrek& device,
                              const std::string& backup_id, bool backup_first,
                              const std::string& program) {
  const std::optional<UnitIdentity> identity = IdentifyUnit(device);
  if (!identity) return Refused(StoreProblem(Kind::kUnitUnknown));
  unit_backup::Backup backup;
  try {
    backup = unit_backup::LoadBackup(data_dir, identity->key, backup_id);
  } catch (const StoreFailure& failure) {
    return Refused(failure.Problem());
  }
  const nlohmann::json& m = backup.manifest;
  auto refuse = [&backup_id](Kind kind, std::string detail = {}, std::string other = {}) {
    StoreProblem problem(kind);
    problem.backup = backup_id;
    problem.detail = std::move(detail);
    problem.other = std::move(other);
    return Refused(problem);
  };
  if (m.value("unit", "") != identity->key) return refuse(Kind::kOtherUnit, m.value("unit", ""));
  const std::string firmware = m.value("firmware", "");
  if (m.value("firmware_bound", true) && firmware != identity->firmware) {
    return refuse(Kind::kOtherFirmware, firmware, identity->firmware);
  }
  if (m.value("flash_size", uint64_t{0}) != identity->flash_size ||
      m.value("eeprom_size", uint64_t{0}) != identity->eeprom_size) {
    return refuse(Kind::kOtherGeometry);
  }
  UnitWriteRequest request;
  request.operation = "restore";
  request.detail = backup_id;
  request.backup = backup_first;
  request.program = program;
  request.bytes = backup.Size();
  for (const BackupFile& file : backup.files) {
    if (file.holds == "eeprom") {
      request.scope.eeprom = true;
    } else {
      request.scope.flash.push_back({file.address, static_cast<uint32_t>(file.bytes.size())});
    }
  }
  const std::vector<BackupFile>& files = backup.files;
  return RunWrite(
      data_dir, device, *identity, request,
      [&device, &files] {
        // A restore stopped half-way would leave the unit neither as it was nor as it is.
        const TPathvaneSivrek::UnstoppableStep step(device);
        return WriteBack(device, files);
      },
      backup_id);
}

}  // namespace host
