// "Översikt", the first tab: the unit, whether its database and firmware are current (checked in
// the background as soon as a unit is connected, and on "Sök uppdateringar"), its journal, last
// backup and history; "Uppdatera enheten" runs the whole update behind one confirmation, with
// one progress bar over all steps.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <optional>

#include "host/update_check.h"
#include "overview_records.h"
#include "unit_page.h"

namespace unit_window {

class OverviewPage : public UnitPage {
  Q_OBJECT
 public:
  OverviewPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);
  QString Title() const override;
  bool Applies() const override { return true; }
  void UnitChanged() override;
  void SetBusy(bool busy) override;

  // Whether a unit just connected is checked at once (else on "Sök uppdateringar").
  void SetCheckOnConnect(bool check) { check_on_connect_ = check; }
  // Where the store's lines come from (the default: none recorded).
  void SetRecords(std::unique_ptr<OverviewRecords> records);
  // The last check's result; nothing before one has ended.
  const std::optional<host::UpdateCheck>& LastCheck() const { return check_; }

 public slots:
  // "Sök uppdateringar".
  void CheckNow();
  // "Uppdatera enheten".
  void Update();

 signals:
  // The update writes the unit (true) or has ended (false): the window's status line.
  void Writing(bool writing);
  // A check found a newer database for the unit `unit_name`.
  void NewDatabase(const QString& unit_name);
  // The firmware step restarted the unit, which was connected again.
  void UnitRestarted();

 private:
  void StartCheck();
  void ShowCheck();
  void ShowUnit();
  void ShowRecords();
  void Clear();
  void UpdateActions();

  std::unique_ptr<OverviewRecords> records_;
  std::optional<host::UpdateCheck> check_;
  bool busy_ = false;
  bool check_on_connect_ = false;
  bool pending_ = false;  // a check is wanted once the runner is free
  bool checking_ = false;
  uint64_t serial_ = 0;
  QLabel* name_ = nullptr;
  QLabel* model_ = nullptr;
  QLabel* serial_label_ = nullptr;
  QLabel* version_ = nullptr;
  QLabel* memory_ = nullptr;
  QLabel* database_ = nullptr;
  QLabel* installed_ = nullptr;
  QLabel* firmware_ = nullptr;
  QLabel* problem_ = nullptr;
  QLabel* journal_ = nullptr;
  QLabel* backup_ = nullptr;
  QLabel* history_ = nullptr;
  QLabel* result_ = nullptr;
  QLabel* time_left_ = nullptr;
  QPushButton* check_button_ = nullptr;
  QPushButton* update_button_ = nullptr;
  QCheckBox* notify_ = nullptr;
};

}  // namespace unit_window
