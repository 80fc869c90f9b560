// What tripbook-unit left in a test's store of units (--data-dir): the one unit's folder, its
// backups, its history, and whether a backup holds what the unit held.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cli_test {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

inline nlohmann::json JsonFile(const std::string& path) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// The folder of the one unit in `store`; empty when there is none.
inline std::string StoreUnitFolder(const std::string& store) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(store + "/units", error), end; !error && it != end;
       ++it) {
    return it->path().string();
  }
  return {};
}

inline std::vector<std::string> StoreBackupIds(const std::string& store) {
  std::vector<std::string> ids;
  const std::string folder = StoreUnitFolder(store) + "/backups";
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; ++it) {
    ids.push_back(it->path().filename().string());
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

inline std::vector<nlohmann::json> StoreHistory(const std::string& store) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(StoreUnitFolder(store) + "/history.jsonl");
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Every file of backup `id` has the size its manifest gives and equals the unit's EEPROM or
// its flash at the file's address; returns the manifest.
inline nlohmann::json ExpectBackupHolds(const std::string& store, const std::string& id,
                                        const std::vector<uint8_t>& flash,
                                        const std::vector<uint8_t>& eeprom) {
  const std::string folder = StoreUnitFolder(store) + "/backups/" + id;
  const nlohmann::json manifest = JsonFile(folder + "/manifest.json");
  EXPECT_TRUE(manifest.is_object()) << id;
  for (const nlohmann::json& file : manifest["files"]) {
    const std::vector<uint8_t> bytes = FileBytes(folder + "/" + file["file"].get<std::string>());
    EXPECT_EQ(bytes.size(), file["size"].get<std::size_t>());
    if (file["holds"] == "eeprom") {
      EXPECT_EQ(bytes, eeprom);
    } else {
      const std::size_t address = file["address"].get<std::size_t>();
      if (address + bytes.size() > flash.size()) {
        ADD_FAILURE() << file["file"] << " ends past the flash";
        continue;
      }
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(),
                             flash.begin() + static_cast<std::ptrdiff_t>(address)))
          << file["file"];
    }
  }
  return manifest;
}

}  // namespace cli_test
