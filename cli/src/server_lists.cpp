/*
 * Fetches the firmware and database lists through the session's device object, turns them into
 * JSON rows and vets the entry numbers a user types. The download functions go through
 * Session::Run and throw when it returns false, so a caller that gets control back has seen the
 * call succeed. The row builders just read what the device object holds, so the matching download
 * has to come first.
 */
#include "server_lists.h"

#include <charconv>

#include "errors.h"
#include "service/cert_guard.h"
#include "session.h"

namespace cli {

std::string WithRefusal(const std::string& text) {
  // The refusal's first line; the certificate's details follow on the next ones.
  const std::string refusal = CertGuard().LastError();
  // Without a newline find returns npos and substr keeps the whole text. An empty refusal gives an
  // empty first line and leaves `text` unchanged.
  const std::string first_line = refusal.substr(0, refusal.find('\n'));
  return first_line.empty() ? text : text + " (" + first_line + ")";
}

int32_t ParseListIndex(const std::string& text) {
  int32_t index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  // from_chars stops at the first character it cannot use, so the end test is what rejects "3x",
  // which parses as 3. "-1" parses fully and falls to the sign test; 2147483648 sets `error`.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || index < 0) {
    throw UsageError("N: not a list number: \"" + text + "\"");
  }
  return index;
}

void CheckListIndex(int32_t index, int32_t count, const std::string& list_command) {
  // Tests the upper bound alone and relies on ParseListIndex for the lower one. With three entries
  // 2 passes and 3 throws.
  if (index < count) return;
  throw CommandFailure("there is no entry " + std::to_string(index) + "; the list has " +
                       std::to_string(count) + (count == 1 ? " entry" : " entries") + " (see " +
                       list_command + ")");
}

void DownloadFirmwareListOrFail(Session& session) {
  TPathvaneSivrek& d = session.Device();
  if (!session.Run([&d] { return d.DownloadFirmwareList(); })) {
    session.Fail(WithRefusal("no firmware list could be had for this unit"));
  }
}

nlohmann::ordered_json FirmwareEntries(const TPathvaneSivrek& d) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The smaller of NumFW and the vector's size ends the loop: NumFW 5 with three elements gives
  // rows 0 to 2.
  for (int32_t i = 0; i < d.NumFW && static_cast<std::size_t>(i) < d.FirmwareList.size(); ++i) {
    const FirmwareListStruct& entry = d.FirmwareList[static_cast<std::size_t>(i)];
    list.push_back({{"index", i},
                    {"filename", entry.Filename},
                    {"description", entry.Description},
                    {"personal", entry.personal}});
  }
  return list;
}

void DownloadDatabaseListOrFail(Session& session, bool download) {
  TPathvaneSivrek& d = session.Device();
  if (!session.Run([&d, download] { return d.DownloadDatabaseList(download); })) {
    session.Fail(WithRefusal(download ? "the databases for this unit could not be downloaded"
                                      : "no database list could be had for this unit"));
  }
}

void DownloadDatabaseOrFail(Session& session, int32_t index) {
  TPathvaneSivrek& d = session.Device();
  if (!session.Run([&d, index] { return d.DownloadDatabase(index); })) {
    session.Fail(WithRefusal("database " + std::to_string(index) +
                             " could not be downloaded, or its image did not pass the check"));
  }
}

nlohmann::ordered_json DatabaseEntries(const TPathvaneSivrek& d) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int32_t i = 0; i < d.NumDB && static_cast<std::size_t>(i) < d.DatabaseList.size(); ++i) {
    const DatabaseListStruct& entry = d.DatabaseList[static_cast<std::size_t>(i)];
    nlohmann::ordered_json areas = nlohmann::ordered_json::array();
    for (std::size_t type = 0; type < entry.RequiredArea.size(); ++type) {
      // The position in RequiredArea is the area type, so nonzero values at 1 and 4 give [1, 4].
      if (entry.RequiredArea[type] != 0) areas.push_back(type);
    }
    nlohmann::ordered_json item = {{"index", i},
                                   {"description", entry.Description},
                                   {"filename", entry.Filename},
                                   {"archive", entry.ZipFilename},
                                   {"downloaded", entry.Downloaded},
                                   {"required_areas", areas}};
    // Entries not downloaded lack these keys altogether, so readers must look at "downloaded"
    // first.
    if (entry.Downloaded) {
      item["file_date"] = LocalIso(entry.FileDate);
      item["archive_size"] = entry.Filesize;
      item["image_size"] = entry.memsize;
      item["top_address"] = entry.TopAddress;
    }
    list.push_back(item);
  }
  return list;
}

}  // namespace cli
