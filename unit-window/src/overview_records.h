// What Översikt shows from the unit's store on this computer: the database installed from here,
// when the journal was last downloaded, the last backup and the last lines of the history. The
// page asks through this interface (on the main thread, after each check); without a store
// every answer is empty and the page says that nothing is recorded.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "host/update_check.h"

class TPathvaneSivrek;

namespace unit_window {

class OverviewRecords {
 public:
  virtual ~OverviewRecords() = default;
  // The database the store recorded as installed from here into this unit.
  virtual std::optional<host::InstalledDatabaseRecord> InstalledDatabase(
      const TPathvaneSivrek& unit) const = 0;
  // When the journal was last downloaded here, as the page shows it ("2026-05-01 10:00").
  virtual QString JournalDownloaded(const TPathvaneSivrek& unit) const = 0;
  // The unit holds trips newer than the last download here.
  virtual bool TripsNotDownloaded(const TPathvaneSivrek& unit) const = 0;
  // The last backup, one line ("2027-01-04 05:15, före databasinstallation"); empty: none.
  virtual QString LastBackup(const TPathvaneSivrek& unit) const = 0;
  // The last lines of the unit's history, newest first.
  virtual QStringList History(const TPathvaneSivrek& unit, int lines) const = 0;
  // Keeps the journal just downloaded (the device object's LogData) before an update; false
  // when it could not be kept. Device-work thread.
  virtual bool KeepJournal(TPathvaneSivrek& unit) = 0;
};

// No store: nothing recorded.
class NoOverviewRecords : public OverviewRecords {
 public:
  std::optional<host::InstalledDatabaseRecord> InstalledDatabase(
      const TPathvaneSivrek&) const override {
    return std::nullopt;
  }
  QString JournalDownloaded(const TPathvaneSivrek&) const override { return {}; }
  bool TripsNotDownloaded(const TPathvaneSivrek&) const override { return false; }
  QString LastBackup(const TPathvaneSivrek&) const override { return {}; }
  QStringList History(const TPathvaneSivrek&, int) const override { return {}; }
  bool KeepJournal(TPathvaneSivrek&) override { return false; }
};

}  // namespace unit_window
