/*
 * Answers the overview's questions about a unit from the store in WindowDataDirectory. Each lookup
 * first derives the unit's key from the device object, and a unit without a key gives an empty
 * answer instead of an error. The record is read from the store again on each call, so nothing is
 * cached here and a newly written record shows at the next question.
 */
#include "store_overview_records.h"

#include <string>

#include "device/pathvane_sivrek.h"
#include "display_text.h"
#include "host/unit_records.h"
#include "host/unit_store.h"
#include "store_texts.h"
#include "unit_writes.h"

namespace unit_window {
namespace {

// The unit's key in the store, from what the device object holds.
std::string KeyOf(const TPathvaneSivrek& unit) {
  const std::optional<host::UnitIdentity> identity = host::HeldIdentity(unit);
  return identity ? identity->key : std::string();
}

// Empty both when the unit has no key and when the store yields no record, so callers handle the
// two cases alike.
std::optional<nlohmann::json> RecordOf(const TPathvaneSivrek& unit) {
  const std::string key = KeyOf(unit);
  if (key.empty()) return std::nullopt;
  return host::ReadUnitRecord(WindowDataDirectory(), key);
}

}  // namespace

std::optional<host::InstalledDatabaseRecord> StoreOverviewRecords::InstalledDatabase(
    const TPathvaneSivrek& unit) const {
  const std::optional<nlohmann::json> record = RecordOf(unit);
  return record ? host::InstalledDatabaseOf(*record) : std::nullopt;
}

QString StoreOverviewRecords::JournalDownloaded(const TPathvaneSivrek& unit) const {
  const std::optional<nlohmann::json> record = RecordOf(unit);
  const std::optional<host::JournalDownload> download =
      record ? host::JournalDownloadOf(*record) : std::nullopt;
  return download ? MinuteText(platform::UtcToLocal(download->time)) : QString();
}

bool StoreOverviewRecords::TripsNotDownloaded(const TPathvaneSivrek& unit) const {
  // With no Tripbook or no logged trip there is nothing to download, and the store is not read.
  if (!unit.IsTripbook || unit.LatestLogg <= 0) return false;
  const std::optional<nlohmann::json> record = RecordOf(unit);
  const std::optional<host::JournalDownload> download =
      record ? host::JournalDownloadOf(*record) : std::nullopt;
  // The store keeps whole seconds.
  constexpr TDateTime kSecond = 1.0 / 86400;
  // No noted download counts as trips waiting. The one-second slack absorbs the lost fraction: a
  // trip at 12:00:00.4 noted as 12:00:00 is not newer, while one at 12:00:02 is.
  return !download || unit.LatestLogg > download->latest_trip + kSecond;
}

QString StoreOverviewRecords::LastBackup(const TPathvaneSivrek& unit) const {
  const std::string key = KeyOf(unit);
  if (key.empty()) return {};
  // The first readable entry wins, so the answer depends on the order ListBackups gives;
  // unreadable backups are passed over.
  for (const host::BackupSummary& backup : host::ListBackups(WindowDataDirectory(), key)) {
    if (backup.readable) return BackupText(backup);
  }
  return {};
}

QStringList StoreOverviewRecords::History(const TPathvaneSivrek& unit, int lines) const {
  const std::string key = KeyOf(unit);
  if (key.empty()) return {};
  const host::History history = host::ReadHistory(WindowDataDirectory(), key);
  QStringList newest;
  // Walks from the end of the list: with 12 entries and lines at 5, entries 12 down to 8 are
  // returned. Zero lines gives an empty list.
  for (auto entry = history.entries.rbegin();
       entry != history.entries.rend() && newest.size() < lines; ++entry) {
    newest.push_back(HistoryText(*entry));
  }
  return newest;
}

bool StoreOverviewRecords::KeepJournal(TPathvaneSivrek& unit) {
  // The trips stay in the device object for the Körjournal page; the store notes the download,
  // and the backup before the database step holds the whole flash, journal area included.
  return !host::RecordJournalDownload(WindowDataDirectory(), unit).has_value();
}

}  // namespace unit_window
