/*
 * Reads the parts of a unit's memory that a write will change, keeps them as a backup on disk, and
 * loads such a backup again after checking it. ReadUnit produces the files in memory, KeepBackup
 * stores them in a folder with a manifest of sizes and SHA-256 values, and LoadBackup tests the
 * folder against that manifest. A backup is built under a temporary name and renamed when
 * complete, so a folder with a plain id is a finished one. The unit's record and history lie
 * beside the backups and are rewritten whole.
 */
#include "unit_backup.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/store_problem.h"
#include "host/text_format.h"
#include "platform/clock.h"
#include "store_files.h"

namespace host::unit_backup {
namespace {

namespace fs = std::filesystem;
using Kind = StoreProblem::Kind;

// Pads to six digits, so 0x1000 gives "001000"; a larger value keeps its further digits.
std::string Hex6(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

[[noreturn]] void ReadFailed(const TPathvaneSivrek& device) {
  // A failed read after a cancel is reported as the user's stop, not as a lost unit.
  StoreProblem problem(device.Cancelled ? Kind::kCancelled : Kind::kUnitGone);
  problem.detail = device.ErrorString;
  throw StoreFailure(problem);
}

[[noreturn]] void Unstable(const std::string& where) {
  StoreProblem problem(Kind::kUnstableRead);
  problem.detail = where;
  throw StoreFailure(problem);
}

// The unit's EEPROM as it holds it (the loaders leave the answer in InBuffer).
std::vector<uint8_t> ReadEeprom(TPathvaneSivrek& device) {
  const bool ok = device.IsSivrek ? device.LoadSivrekEE(false) : device.LoadPathvaneEE();
  if (!ok) ReadFailed(device);
  // Copied out at once, because the next load reuses InBuffer; ReadUnit compares two such copies.
  return std::vector<uint8_t>(device.InBuffer.begin(), device.InBuffer.begin() + device.eepromsize);
}

std::vector<uint8_t> ReadFlashRange(TPathvaneSivrek& device, const FlashRange& range) {
  std::vector<uint8_t> bytes(range.length);
  if (!device.ReadFlash(range.address, range.length, bytes.data())) ReadFailed(device);
  return bytes;
}

// Where two reads differ first, or npos.
std::size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // The ranges are bounded on both sides, so a shorter `b` is not read past its end; the
  // difference is then at its length.
  const auto [at, _] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return at == a.end() ? std::string::npos : static_cast<std::size_t>(at - a.begin());
}

std::string BackupFolder(const std::string& data_dir, const std::string& key) {
  return UnitFolder(data_dir, key) + "/backups";
}

// A backup id from the UTC time: "20270104T051500Z".
std::string IdFromTime(const std::string& time) {
  std::string id;
  for (char c : time) {
    if (c != '-' && c != ':') id += c;
  }
  return id;
}

// Removes backups that are not kept for good, beyond the newest three; `spare` is left too.
void Prune(const std::string& folder, const std::string& spare) {
  std::vector<std::string> ordinary;
  for (const BackupSummary& backup : ListBackupsIn(folder)) {
    // A backup that cannot be read is left on the disk, and `spare` does not count towards the
    // three.
    if (backup.readable && !backup.kept && backup.id != spare) ordinary.push_back(backup.id);
  }
  // ListBackupsIn is newest first.
  for (std::size_t i = 3; i < ordinary.size(); ++i) {
    std::error_code error;
    // A failed removal is ignored, since the new backup is already complete and must not be
    // reported as failed.
    fs::remove_all(folder + "/" + ordinary[i], error);
  }
}

// Keeps a name from a caller or a manifest inside its folder: "", "..", "a/b" and "/x" are
// refused. The leading dot also rules out unfinished ".partial-" folders.
bool PlainName(const std::string& name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos;
}

}  // namespace

std::string UtcNowText() {
  return IsoDateTime(platform::CurrentClock().NowUtc()) + "Z";
}

std::string ContentsText(const std::string& holds, uint32_t address, std::size_t size) {
  // Both ends are inclusive: address 0x1000 with size 0x200 gives "flash 001000-0011FF". An empty
  // range repeats its address, because subtracting 1 would name the byte before it.
  if (holds != "flash") return holds;
  const uint32_t last = size == 0 ? address : address + static_cast<uint32_t>(size) - 1;
  return "flash " + Hex6(address) + "-" + Hex6(last);
}

uint64_t Backup::Size() const {
  uint64_t size = 0;
  for (const BackupFile& file : files) size += file.bytes.size();
  return size;
}

// Returns the EEPROM first, if asked for, then the flash ranges in the order of the scope. Any
// failed or unstable read throws, so the caller does not get a partial set.
std::vector<BackupFile> ReadUnit(TPathvaneSivrek& device, const WriteScope& scope) {
  std::vector<BackupFile> files;
  if (scope.eeprom && device.eepromsize > 0) {
    std::vector<uint8_t> first = ReadEeprom(device);
    const std::size_t at = FirstDifference(first, ReadEeprom(device));
    if (at != std::string::npos) Unstable("EEPROM offset " + std::to_string(at));
    files.push_back({"eeprom.bin", "eeprom", 0, std::move(first)});
  }
  // A Sivrek unit that computes check values checks every chunk itself (ReadFlash retries
  // a chunk whose value differs); the others are read twice.
  const bool unit_checks = device.IsSivrek && device.IsFlashChecksum;
  for (const FlashRange& range : scope.flash) {
    std::vector<uint8_t> first = ReadFlashRange(device, range);
    if (!unit_checks) {
      const std::size_t at = FirstDifference(first, ReadFlashRange(device, range));
      if (at != std::string::npos) {
        Unstable("flash address " + Hex6(range.address + static_cast<uint32_t>(at)));
      }
    }
    // The file is named after its start address, so two ranges in one scope must not start at the
    // same address, or the second would overwrite the first in KeepBackup.
    files.push_back(
        {"flash-" + Hex6(range.address) + ".bin", "flash", range.address, std::move(first)});
  }
  return files;
}

// Works in the order folder, data files, manifest, read-back, rename, and prunes old backups last.
// Older backups are therefore still there if any step before fails.
std::string KeepBackup(const std::string& data_dir, const UnitIdentity& identity,
                       const UnitWriteRequest& request, const std::vector<BackupFile>& files,
                       const std::string& spare) {
  const std::string folder = BackupFolder(data_dir, identity.key);
  store_files::MakeFolders(folder);
  const std::string time = UtcNowText();
  std::string id = IdFromTime(time);
  std::error_code taken;
  // The time has whole seconds, so a second backup within the same second gets "-2" after its id,
  // the next "-3". An error from exists counts as a free name and ends the loop.
  for (int n = 2; fs::exists(folder + "/" + id, taken); ++n) {
    id = IdFromTime(time) + "-" + std::to_string(n);
  }
  const std::string partial = folder + "/.partial-" + id;
  try {
    std::error_code ignored;
    // Clears what an interrupted attempt under the same id may have left, so that no stray file
    // ends up in the backup.
    fs::remove_all(partial, ignored);
    store_files::MakeFolders(partial);
    nlohmann::ordered_json manifest = {{"format", 1},
                                       {"unit", identity.key},
                                       {"kind", identity.kind},
                                       {"name", identity.name},
                                       {"serial", identity.serial},
                                       {"firmware", identity.firmware},
                                       {"memory", identity.memory},
                                       {"flash_size", identity.flash_size},
                                       {"eeprom_size", identity.eeprom_size},
                                       {"identification", identity.identification},
                                       {"offline_memory", identity.offline_memory},
                                       {"time", time},
                                       {"operation", request.operation},
                                       {"detail", request.detail},
                                       {"program", request.program},
                                       {"kept", request.firmware_change},
                                       // A Pathvane's journal start and position capacity
                                       // follow its firmware; a Sivrek's flash index says
                                       // where everything lies.
                                       {"firmware_bound", identity.kind == "pathvane"},
                                       {"files", nlohmann::ordered_json::array()}};
    for (const BackupFile& file : files) {
      store_files::WriteFileAtomically(partial + "/" + file.file, file.bytes.data(),
                                       file.bytes.size());
      manifest["files"].push_back(
          {{"file", file.file},
           {"holds", file.holds},
           {"address", file.address},
           {"last", file.address + (file.bytes.empty() ? 0 : file.bytes.size() - 1)},
           {"size", file.bytes.size()},
           {"sha256", store_files::Sha256Hex(file.bytes.data(), file.bytes.size())}});
    }
    store_files::WriteFileAtomically(partial + "/manifest.json", manifest.dump(2) + "\n");
    // Reads the files back and compares them with the values computed from memory, so a copy that
    // differs is found before the unit is written and not at a restore.
    for (const nlohmann::ordered_json& entry : manifest["files"]) {
      const std::string path = partial + "/" + entry["file"].get<std::string>();
      const auto copy = store_files::ReadFile(path);
      if (!copy || store_files::Sha256Hex(copy->data(), copy->size()) != entry["sha256"]) {
        throw StoreFailure(StoreProblem(Kind::kCopyDiffers, path));
      }
    }
    // From here on the backup is visible under its id, with its files and manifest in place.
    store_files::RenameFolder(partial, folder + "/" + id);
  } catch (...) {
    // An error while cleaning up is dropped so that the caller sees the original one.
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    throw;
  }
  // Runs after the rename, so the new backup takes one of the three places unless it is marked as
  // kept.
  Prune(folder, spare);
  return id;
}

// Checks the manifest, then each file's name, place, size and SHA-256, and throws at the first
// fault; a returned backup has passed every check.
Backup LoadBackup(const std::string& data_dir, const std::string& key, const std::string& id) {
  auto problem = [&id](Kind kind, const std::string& path = {}) {
    StoreProblem p(kind, path);
    p.backup = id;
    return StoreFailure(p);
  };
  const std::string folder = BackupFolder(data_dir, key) + "/" + id;
  std::error_code error;
  if (!PlainName(id) || !fs::is_directory(folder, error)) throw problem(Kind::kNoSuchBackup);
  const auto bytes = store_files::ReadFile(folder + "/manifest.json");
  if (!bytes) throw problem(Kind::kManifestMissing, folder + "/manifest.json");
  Backup backup;
  backup.id = id;
  // The last argument turns off exceptions: text that is not JSON gives a discarded value, tested
  // just below.
  backup.manifest = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  const nlohmann::json& m = backup.manifest;
  // The order matters: a key may be looked up in a constant JSON object only once it is known to
  // be there.
  if (m.is_discarded() || !m.is_object() || !m.contains("files") || !m["files"].is_array() ||
      !m.contains("unit") || !m["unit"].is_string() || !m.contains("flash_size")) {
    throw problem(Kind::kManifestDamaged, folder + "/manifest.json");
  }
  const uint64_t flash_size = m.value("flash_size", uint64_t{0});
  // A missing or mistyped field in an entry makes at() or get() throw, which the handler below
  // turns into a damaged manifest.
  try {
    for (const nlohmann::json& entry : m["files"]) {
      BackupFile file;
      file.file = entry.at("file").get<std::string>();
      file.holds = entry.at("holds").get<std::string>();
      file.address = entry.at("address").get<uint32_t>();
      const uint64_t size = entry.at("size").get<uint64_t>();
      const std::string sha256 = entry.at("sha256").get<std::string>();
      if (!PlainName(file.file) || (file.holds != "flash" && file.holds != "eeprom") ||
          (file.holds == "flash" && file.address + size > flash_size)) {
        throw problem(Kind::kManifestDamaged, folder + "/manifest.json");
      }
      const std::string path = folder + "/" + file.file;
      auto content = store_files::ReadFile(path);
      if (!content) throw problem(Kind::kFileMissing, path);
      // The size is compared first, so a cut-off file is refused without hashing it.
      if (content->size() != size ||
          store_files::Sha256Hex(content->data(), content->size()) != sha256) {
        throw problem(Kind::kFileDamaged, path);
      }
      file.bytes = std::move(*content);
      backup.files.push_back(std::move(file));
    }
  } catch (const nlohmann::json::exception&) {
    throw problem(Kind::kManifestDamaged, folder + "/manifest.json");
  }
  return backup;
}

// Merges into the stored record: entries that neither the identity nor `fields` names stay as they
// were.
void UpdateUnitRecord(const std::string& data_dir, const UnitIdentity& identity,
                      const nlohmann::json& fields) {
  const std::string folder = UnitFolder(data_dir, identity.key);
  store_files::MakeFolders(folder);
  nlohmann::json record = ReadUnitRecord(data_dir, identity.key).value_or(nlohmann::json::object());
  record["key"] = identity.key;
  record["kind"] = identity.kind;
  record["name"] = identity.name;
  record["serial"] = identity.serial;
  record["firmware"] = identity.firmware;
  record["memory"] = identity.memory;
  record["flash_size"] = identity.flash_size;
  record["eeprom_size"] = identity.eeprom_size;
  record["options"] = identity.options;
  record["identification"] = identity.identification;
  record["offline_memory"] = identity.offline_memory;
  // Applied last, so a field with the same name as an identity entry replaces it.
  for (const auto& [name, value] : fields.items()) record[name] = value;
  store_files::WriteFileAtomically(folder + "/unit.json", record.dump(2) + "\n");
}

// Adds one line of JSON by rewriting the whole file atomically, so a crash leaves either the old
// history or the one with the new line.
void AppendHistory(const std::string& data_dir, const std::string& key,
                   const nlohmann::ordered_json& line) {
  const std::string folder = UnitFolder(data_dir, key);
  store_files::MakeFolders(folder);
  const std::string path = folder + "/history.jsonl";
  std::vector<uint8_t> text = store_files::ReadFile(path).value_or(std::vector<uint8_t>());
  // Ends a last line that lacks its line break, or the new entry would run into it.
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  // dump without an indent gives a single line, and line breaks inside strings are escaped, so one
  // entry stays one line.
  const std::string added = line.dump() + "\n";
  text.insert(text.end(), added.begin(), added.end());
  store_files::WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace host::unit_backup
