// Säkerhetskopior: the connected unit's backups (taken before every write) with their restore,
// and its history of writes; with no unit attached, the units seen before, read-only, each
// of which can open its latest backup of the whole flash as images.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "host/offline_images.h"
#include "host/unit_store.h"
#include "unit_page.h"

namespace unit_window {

class BackupsPage : public UnitPage {
  Q_OBJECT
 public:
  BackupsPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);

  QString Title() const override;
  bool Applies() const override;
  bool WithoutUnit() const override { return true; }
  void UnitChanged() override;
  void SetBusy(bool busy) override;

 signals:
  // Open these images as an offline unit (the window's "Öppna avbild…").
  void OpenImagesRequested(const host::OfflineUnitOptions& options);

 private:
  void ShowStore();
  void ShowKnownUnits();
  void Restore();
  void OpenLatest();
  void UpdateActions();

  QLabel* unit_key_ = nullptr;
  QTableWidget* backups_ = nullptr;
  QPushButton* restore_ = nullptr;
  QLabel* result_ = nullptr;
  QListWidget* history_ = nullptr;
  QTableWidget* known_ = nullptr;
  QPushButton* open_latest_ = nullptr;
  std::string key_;  // the connected unit's; empty without one
  std::vector<host::BackupSummary> listed_;
  std::vector<host::KnownUnit> known_units_;
  std::unique_ptr<QTemporaryDir> images_;  // the opened backup's image files
  bool busy_ = false;
};

}  // namespace unit_window
