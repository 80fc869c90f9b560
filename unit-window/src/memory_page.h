// Minne: the Sivrek flash index, area by area as the device object lists it, and the flash
// content check of the databases, for a connected unit (read from it) or an opened image.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "unit_page.h"

namespace platform {
class QtStringList;
}  // namespace platform

namespace unit_window {

class MemoryPage : public UnitPage {
  Q_OBJECT
 public:
  MemoryPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);

  QString Title() const override;
  bool Applies() const override;
  void UnitChanged() override;
  void SetBusy(bool busy) override;

 private:
  void ReadMap();
  void ShowMap(bool ok, const QString& error);
  void CheckContent();
  void Clear();
  void UpdateActions();

  QPushButton* read_map_ = nullptr;
  QPushButton* check_ = nullptr;
  QLabel* map_result_ = nullptr;
  QLabel* records_ = nullptr;
  QLabel* first_free_ = nullptr;
  QLabel* free_ = nullptr;
  QTableWidget* areas_ = nullptr;
  QListWidget* lines_ = nullptr;
  QLabel* check_result_ = nullptr;
  platform::QtStringList* check_status_ = nullptr;
  bool busy_ = false;
};

}  // namespace unit_window
