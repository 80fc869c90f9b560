#include "host/unit_records.h"

#include <cstdio>
#include <filesystem>

#include "host/text_format.h"
#include "host/unit_store.h"
#include "unit_backup.h"

namespace host {

std::optional<TDateTime> ParseLocalIso(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char separator = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &separator, &hour,
                  &minute, &second) != 7 ||
      separator != 'T') {
    return std::nullopt;
  }
  TDateTime date = 0;
  TDateTime time = 0;
  if (!platform::TryEncodeDate(year, month, day, date) ||
      !platform::TryEncodeTime(hour, minute, second, 0, time)) {
    return std::nullopt;
  }
  return date + time;
}

std::string LatestJournalEntryText(const TPathvaneSivrek& device) {
  return device.HasLatestLogg() ? IsoDateTime(device.LatestLogg) + "Z" : std::string();
}

std::optional<TDateTime> StoreTimeAsLocal(const std::string& text) {
  const std::optional<TDateTime> time = ParseLocalIso(text);
  if (!time) return std::nullopt;
  return !text.empty() && text.back() == 'Z' ? platform::UtcToLocal(*time) : *time;
}

std::optional<InstalledDatabaseRecord> InstalledDatabaseOf(const nlohmann::json& record) {
  if (!record.is_object() || !record.contains("installed_database")) return std::nullopt;
  const nlohmann::json& installed = record["installed_database"];
  if (!installed.is_object()) return std::nullopt;
  const std::string name = installed.value("name", "");
  const std::optional<TDateTime> date = ParseLocalIso(installed.value("date", ""));
  if (name.empty() || !date) return std::nullopt;
  InstalledDatabaseRecord result;
  result.description = name;
  result.date = *date;
  return result;
}

std::optional<InstalledDatabaseRecord> StoredInstalledDatabase(const std::string& data_dir,
                                                               TPathvaneSivrek& device) {
  const std::optional<UnitIdentity> identity = IdentifyUnit(device);
  if (!identity) return std::nullopt;
  const std::optional<nlohmann::json> record = ReadUnitRecord(data_dir, identity->key);
  return record ? InstalledDatabaseOf(*record) : std::nullopt;
}

std::optional<JournalDownload> JournalDownloadOf(const nlohmann::json& record) {
  if (!record.is_object() || !record.contains("journal_download")) return std::nullopt;
  const nlohmann::json& download = record["journal_download"];
  if (!download.is_object()) return std::nullopt;
  const std::optional<TDateTime> time = ParseLocalIso(download.value("time", ""));
  if (!time) return std::nullopt;
  return JournalDownload{*time, ParseLocalIso(download.value("latest_trip", "")).value_or(0)};
}

std::optional<StoreProblem> RecordJournalDownload(const std::string& data_dir,
                                                  TPathvaneSivrek& device) {
  const int32_t error = device.Error;
  const std::string error_text = device.ErrorString;
  const std::optional<UnitIdentity> identity = IdentifyUnit(device);
  device.Error = error;
  device.ErrorString = error_text;
  if (!identity) return StoreProblem(StoreProblem::Kind::kUnitUnknown);
  const std::string now = unit_backup::UtcNowText();
  const std::string latest = LatestJournalEntryText(device);
  const nlohmann::json fields = {{"last_seen", now},
                                 {"last_journal", latest},
                                 {"journal_download", {{"time", now}, {"latest_trip", latest}}}};
  try {
    unit_backup::UpdateUnitRecord(data_dir, *identity, fields);
  } catch (const StoreFailure& failure) {
    return failure.Problem();
  } catch (const std::filesystem::filesystem_error& failure) {
    return FileOperationProblem(failure.path1().string(), failure.code().value());
  }
  return std::nullopt;
}

}  // namespace host
