// Programvara: whether the maker's service accepts a Sivrek unit's firmware, the firmware
// offered for the unit, and its installation (behind a confirmation), during which the unit
// restarts and is connected again.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <optional>

#include "unit_page.h"

namespace unit_window {

class FirmwarePage : public UnitPage {
  Q_OBJECT
 public:
  FirmwarePage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);

  QString Title() const override;
  bool Applies() const override;
  void UnitChanged() override;
  void SetBusy(bool busy) override;

 signals:
  // The installation restarted the unit and connected to it again: its identity may have
  // changed (a new firmware version).
  void UnitRestarted();

 private:
  void CheckFirmware();
  void DownloadList();
  void Install();
  // Nothing when the user says no; else whether to back the unit up first.
  std::optional<bool> Confirm(const QString& description);
  void ShowList();
  void UpdateActions();

  QLabel* check_result_ = nullptr;
  QLabel* result_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* check_ = nullptr;
  QPushButton* download_ = nullptr;
  QPushButton* install_ = nullptr;
  bool busy_ = false;
};

}  // namespace unit_window
