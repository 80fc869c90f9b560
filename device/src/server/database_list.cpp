// The databases that fit the connected unit: the "DB" lines of "sivrek.txt"
// for Sivrek units, the one position file of "quillon/" for Pathvane units.
#include <array>
#include <string_view>

#include "device/pathvane_sivrek.h"
#include "protocol/protocol_text.h"
#include "server/database_line.h"
#include "server/database_pathvane.h"
#include "server/server_fetch.h"
#include "server/server_text.h"
#include "service/net_http_client.h"

bool TPathvaneSivrek::DownloadDatabaseList(bool Download) {
  auto release = [this] {
    DatabaseList.clear();
    DatabaseList.shrink_to_fit();
    NumDB = 0;
    DatabaseListUsed = false;
  };
  NumDB = 0;
  if (DatabaseListUsed) release();

  if (IsSivrek) {
    if (!LoadSivrekTxt()) return false;
    int32_t line = 0;
    std::string value;
    while (FindInSivrekTxt("DB", line, value)) {
      int32_t index = 0;
      const uint8_t major = SivrekTxtByte(index, value);
      const uint8_t minor = SivrekTxtByte(index, value);
      if (!database_line::FormatUnderstood(major, minor)) continue;
      const uint8_t config_hi = SivrekTxtByte(index, value);
      const uint8_t config_lo = SivrekTxtByte(index, value);
      const uint8_t software_config = SivrekTxtByte(index, value);
      const uint8_t ver_hi = SivrekTxtByte(index, value);
      const uint8_t ver_lo = SivrekTxtByte(index, value);
      if (!database_line::MadeFor(Sivrek_Type, config_hi, config_lo, software_config, ver_hi,
                                  ver_lo)) {
        continue;
      }

      std::string name;
      std::string after_name;
      database_line::SplitName(server_text::Trim(std::string_view(value).substr(14)), name,
                               after_name);
      // A name that could leave the server folder is never fetched.
      if (!server_text::SafeServerFileName(name) ||
          !server_text::SafeServerFileName(server_text::ZipName(name))) {
        continue;
      }
      std::string rest;
      const std::array<uint8_t, 256> areas = database_line::ReadAreas(after_name, rest);

      std::string description;
      if (rest.size() >= 2) {
        const std::string id = rest.substr(0, 2);
        int32_t name_line = 0;
        std::string name_value;
        while (FindInSivrekTxt("NAME_DB", name_line, name_value)) {
          if (name_value.compare(0, 2, id) == 0) {
            description = server_text::Trim(std::string_view(name_value).substr(2));
            break;
          }
        }
      }
      if (description.empty()) {
        description = "Databas för Sivrek med firmware " + protocol_text::Decimal(ver_hi) + "." +
                      protocol_text::Decimal(ver_lo);
      }

      DatabaseListStruct& entry = DatabaseList.emplace_back();
      DatabaseListUsed = true;
      entry.Description = description;
      entry.Filename = name;
      entry.ZipFilename = server_text::ZipName(name);
      entry.Filesize = 0;
      entry.Downloaded = false;
      entry.RequiredArea = areas;
      if (Download && !DownloadDatabase(static_cast<int32_t>(DatabaseList.size() - 1))) {
        release();
        return false;
      }
      ++NumDB;
    }
    return true;
  }

  if (IsPathvane && Http != nullptr) {
    ShowMemo("Ansluter till Server och laddar hem databas...");
    const server_fetch::AuthScope auth(*this);
    const std::string zip_name = server_text::ZipName(database_pathvane::kImageName);
    std::vector<uint8_t> archive;
    std::string reason;
    if (!server_fetch::FetchBody(*Http, WebServer + "quillon/" + zip_name,
                                 server_fetch::kArchiveMaxBody, archive, reason)) {
      ErrorString = zip_name + " gick inte att hämta: " + reason;
      return false;
    }
    DatabaseListStruct& entry = DatabaseList.emplace_back();
    DatabaseListUsed = true;
    NumDB = 1;
    entry.ZipFilename = zip_name;
    entry.Filesize = static_cast<uint32_t>(archive.size());
    // Archive and date errors reach the caller, without a half-filled list.
    try {
      database_pathvane::Convert(archive, flashsize, entry);
    } catch (...) {
      release();
      throw;
    }
    return true;
  }
  return false;
}
