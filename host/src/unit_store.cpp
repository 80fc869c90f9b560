#include "host/unit_store.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "device/base/record_bytes.h"
#include "host/parsing.h"
#include "host/store_problem.h"
#include "platform/file_system.h"
#include "store_files.h"
#include "unit_backup.h"

namespace host {
namespace {

namespace fs = std::filesystem;

std::string Hex16(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
  return text;
}

std::string StringField(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Folder names in `path`, sorted.
std::vector<std::string> Folders(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error) && it->path().filename().string().front() != '.') {
      names.push_back(it->path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string DefaultDataDirectory() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // The base directory rules ignore a relative value.
  if (data_home != nullptr && data_home[0] == '/') return std::string(data_home) + "/tripbook-unit";
  return platform::HomeDirectory() + "/.local/share/tripbook-unit";
}

std::string DataDirectory(const std::string& data_dir) {
  return data_dir.empty() ? DefaultDataDirectory() : data_dir;
}

void AddDataDirOption(CLI::App& app, std::string& data_dir, const std::string& help) {
  app.add_option("--data-dir", data_dir, help)->type_name("DIR");
}

std::string FirmwareText(const TPathvaneSivrek& device) {
  return std::to_string(device.VerHi) + "." + std::to_string(device.VerLo);
}

std::vector<std::string> UnitCapabilities(const TPathvaneSivrek& d) {
  const std::pair<const char*, bool> flags[] = {{"Tripbook", d.IsTripbook},
                                                {"GPSTalkCapable", d.IsGPSTalkCapable},
                                                {"PayStation", d.IsPayStation},
                                                {"Cam", d.IsCam},
                                                {"GPRS", d.IsGPRS},
                                                {"WIFI", d.IsWIFI},
                                                {"Pic32", d.IsPic32},
                                                {"BLE", d.IsBLE},
                                                {"FirmwareUpdateable", d.IsFirmwareUpdateable},
                                                {"FlashChecksum", d.IsFlashChecksum}};
  std::vector<std::string> names;
  for (const auto& [name, set] : flags) {
    if (set) names.emplace_back(name);
  }
  return names;
}

std::optional<UnitIdentity> IdentifyUnit(TPathvaneSivrek& device) {
  if (device.IsSivrek && !device.LoadSivrekProgramFlashData()) return std::nullopt;
  return HeldIdentity(device);
}

std::optional<UnitIdentity> HeldIdentity(const TPathvaneSivrek& device) {
  UnitIdentity identity;
  if (device.IsSivrek) {
    identity.kind = "sivrek";
    identity.serial = Hex16(device.Sivrek300.h);
    identity.key = identity.kind + "-" + identity.serial;
  } else if (device.IsPathvane) {
    identity.kind = "pathvane";
    const uint32_t serial = device.Pathvane_Type.CheckNum;
    identity.serial = serial == 0 ? "none" : std::to_string(serial);
    identity.key = serial == 0 ? "pathvane-model" + std::to_string(device.IsModel) + "-none"
                               : identity.kind + "-" + identity.serial;
  } else {
    return std::nullopt;
  }
  identity.name = device.UnitNameString;
  identity.firmware = FirmwareText(device);
  identity.memory = device.MemoryTypeString;
  identity.flash_size = device.flashsize;
  identity.eeprom_size = device.eepromsize;
  identity.options = UnitCapabilities(device);
  if (device.IsSivrek) {
    for (uint8_t b : RecordBytes(device.Sivrek_Type)) identity.identification += Hex(b, 2);
  } else {
    std::array<uint8_t, sizeof(D18)> sent{};
    const auto held = RecordBytes(device.Pathvane_Type);
    std::copy(held.begin(), held.end(), sent.begin());
    // The device object holds the year turned; the unit sends it most significant byte first.
    std::swap(sent[9], sent[10]);
    for (uint8_t b : sent) identity.identification += Hex(b, 2);
    if (device.MemoryTypeString == "24FC256" || device.MemoryTypeString == "24FC512") {
      identity.offline_memory = device.MemoryTypeString;
    }
  }
  return identity;
}

std::string UnitFolder(const std::string& data_dir, const std::string& key) {
  return DataDirectory(data_dir) + "/units/" + key;
}

std::optional<nlohmann::json> ReadUnitRecord(const std::string& data_dir, const std::string& key) {
  const auto bytes = store_files::ReadFile(UnitFolder(data_dir, key) + "/unit.json");
  if (!bytes) return std::nullopt;
  nlohmann::json record = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (record.is_discarded() || !record.is_object()) return std::nullopt;
  return record;
}

namespace unit_backup {

std::vector<BackupSummary> ListBackupsIn(const std::string& folder) {
  std::vector<BackupSummary> list;
  for (const std::string& id : Folders(folder)) {
    BackupSummary summary;
    summary.id = id;
    const auto bytes = store_files::ReadFile(folder + "/" + id + "/manifest.json");
    nlohmann::json manifest =
        bytes ? nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false)
              : nlohmann::json();
    if (!bytes || manifest.is_discarded() || !manifest.is_object() || !manifest.contains("files") ||
        !manifest["files"].is_array()) {
      summary.readable = false;
      list.push_back(summary);
      continue;
    }
    summary.time = StringField(manifest, "time");
    summary.operation = StringField(manifest, "operation");
    summary.firmware = StringField(manifest, "firmware");
    summary.kept = manifest.value("kept", false);
    const uint64_t flash_size = manifest.value("flash_size", uint64_t{0});
    for (const nlohmann::json& file : manifest["files"]) {
      if (!file.is_object()) continue;
      const uint64_t size = file.value("size", uint64_t{0});
      summary.size += size;
      if (StringField(file, "holds") == "flash" && file.value("address", uint32_t{0}) == 0 &&
          size == flash_size && size > 0) {
        summary.whole_flash = true;
      }
      summary.contents.push_back(unit_backup::ContentsText(
          StringField(file, "holds"), file.value("address", uint32_t{0}), size));
    }
    list.push_back(summary);
  }
  std::reverse(list.begin(), list.end());
  return list;
}

}  // namespace unit_backup

std::vector<BackupSummary> ListBackups(const std::string& data_dir, const std::string& key) {
  return unit_backup::ListBackupsIn(UnitFolder(data_dir, key) + "/backups");
}

History ReadHistory(const std::string& data_dir, const std::string& key) {
  History history;
  const auto bytes = store_files::ReadFile(UnitFolder(data_dir, key) + "/history.jsonl");
  if (!bytes) return history;
  std::istringstream in(std::string(bytes->begin(), bytes->end()));
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    nlohmann::ordered_json entry = nlohmann::ordered_json::parse(line, nullptr, false);
    if (entry.is_discarded() || !entry.is_object()) {
      history.skipped_lines.push_back(number);
      continue;
    }
    history.entries.push_back(std::move(entry));
  }
  return history;
}

std::vector<KnownUnit> ListKnownUnits(const std::string& data_dir) {
  std::vector<KnownUnit> units;
  for (const std::string& key : Folders(DataDirectory(data_dir) + "/units")) {
    const auto record = ReadUnitRecord(data_dir, key);
    if (!record) continue;
    KnownUnit unit;
    unit.key = key;
    unit.record = *record;
    unit.last_seen = StringField(*record, "last_seen");
    unit.last_journal = StringField(*record, "last_journal");
    for (const BackupSummary& backup : ListBackups(data_dir, key)) {
      if (!backup.readable) continue;
      if (unit.latest_backup.empty()) unit.latest_backup = backup.id;
      if (backup.whole_flash && unit.latest_images.empty()) unit.latest_images = backup.id;
    }
    units.push_back(std::move(unit));
  }
  // Most recently seen first.
  std::stable_sort(units.begin(), units.end(), [](const KnownUnit& a, const KnownUnit& b) {
    return a.last_seen > b.last_seen;
  });
  return units;
}

BackupImages ReadBackupImages(const std::string& data_dir, const std::string& key,
                              const std::string& backup_id) {
  unit_backup::Backup backup = unit_backup::LoadBackup(data_dir, key, backup_id);
  BackupImages images;
  images.manifest = backup.manifest;
  const uint32_t flash_size = backup.manifest.value("flash_size", uint32_t{0});
  images.flash.assign(flash_size, 0xFF);
  for (unit_backup::BackupFile& file : backup.files) {
    if (file.holds == "eeprom") {
      images.eeprom = std::move(file.bytes);
    } else {
      std::copy(file.bytes.begin(), file.bytes.end(), images.flash.begin() + file.address);
    }
  }
  return images;
}

OfflineUnitOptions BackupUnitOptions(const nlohmann::json& manifest) {
  OfflineUnitOptions options;
  const std::string identification = StringField(manifest, "identification");
  if (StringField(manifest, "kind") == "sivrek") {
    options.sivrek_type = identification;
  } else {
    options.pathvane_id = identification;
    options.memory = StringField(manifest, "offline_memory");
  }
  return options;
}

}  // namespace host
