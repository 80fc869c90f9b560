// Översikt's lines from the unit's store on this computer (WindowDataDirectory): unit.json's
// installed database and journal download, the backups and the history.
#pragma once

#include "overview_records.h"

namespace unit_window {

class StoreOverviewRecords : public OverviewRecords {
 public:
  std::optional<host::InstalledDatabaseRecord> InstalledDatabase(
      const TPathvaneSivrek& unit) const override;
  QString JournalDownloaded(const TPathvaneSivrek& unit) const override;
  bool TripsNotDownloaded(const TPathvaneSivrek& unit) const override;
  QString LastBackup(const TPathvaneSivrek& unit) const override;
  QStringList History(const TPathvaneSivrek& unit, int lines) const override;
  bool KeepJournal(TPathvaneSivrek& unit) override;
};

}  // namespace unit_window
