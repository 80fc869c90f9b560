// What the unit's store records beside the writes, and what the hosts read back from unit.json:
// the database installed from here, and the last journal download here.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "device/pathvane_sivrek.h"
#include "host/store_problem.h"
#include "host/update_check.h"
#include "platform/datetime.h"

namespace host {

// A local date-time as the store writes it ("2026-12-01T00:00:00", with or without its offset
// "+01:00"): the local time it names.
std::optional<TDateTime> ParseLocalIso(const std::string& text);

// The unit's latest journal entry as the store keeps it: UTC, as the unit's clock keeps it
// ("2026-05-01T07:10:00Z"); empty when the journal is empty.
std::string LatestJournalEntryText(const TPathvaneSivrek& device);

// A time the store wrote ("2027-01-04T05:15:00Z" in UTC, or a local time with or without its
// offset), as local time; nothing when it cannot be read.
std::optional<TDateTime> StoreTimeAsLocal(const std::string& text);

// The database unit.json records as installed from here ("installed_database"); nothing without
// one or with an unreadable date.
std::optional<InstalledDatabaseRecord> InstalledDatabaseOf(const nlohmann::json& unit_record);
// The same from the store of the connected unit (device-work thread: reads its serial number).
std::optional<InstalledDatabaseRecord> StoredInstalledDatabase(const std::string& data_dir,
                                                               TPathvaneSivrek& device);

// The last download of the journal here, as unit.json records it ("journal_download").
struct JournalDownload {
  TDateTime time = 0;         // UTC
  TDateTime latest_trip = 0;  // the unit's latest trip then, UTC as the unit keeps it; 0: none
};
std::optional<JournalDownload> JournalDownloadOf(const nlohmann::json& unit_record);

// Records in unit.json that the journal was just downloaded from the connected unit: the UTC
// time and the unit's latest trip ("journal_download", and "last_journal"). Device-work thread.
// Returns why the store could not be written; the download itself stands.
std::optional<StoreProblem> RecordJournalDownload(const std::string& data_dir,
                                                  TPathvaneSivrek& device);

}  // namespace host
