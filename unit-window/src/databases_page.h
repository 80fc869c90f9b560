// Databaser: the databases the maker's web server offers for the unit, the day the unit's
// database was installed and the database's own date where it is known, the speed cameras per
// country of a chosen one, and its installation with the unit's personal positions carried over and
// room reserved for more, after a confirmation, followed by the check of the installed areas.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/datetime.h"
#include "unit_page.h"

namespace unit_window {

class MemoCapture;

class DatabasesPage : public UnitPage {
  Q_OBJECT
 public:
  DatabasesPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);

  QString Title() const override;
  bool Applies() const override;
  void UnitChanged() override;
  void SetBusy(bool busy) override;
  // The date of the database the unit holds (its image's date), for a host that keeps it per
  // unit; the unit itself stores only the day of installation. Null: not known. The page
  // forgets it when another unit connects and learns it from an installation it makes.
  void ShowDatabaseDate(std::optional<TDateTime> image_date);

 private:
  struct Outcome;

  void DownloadList();
  void ShowCountries();
  void Install();
  void CheckAreas();
  // The entries of the device object's list, as the list view shows them.
  void ShowList();
  void ShowInstalledDate();
  void UpdateActions();
  int Chosen() const;
  // Whether the unit takes reserved slots (a Sivrek unit with speed cameras).
  bool TakesReserve() const;
  // Nothing when the user says no; else whether to back the unit up first.
  std::optional<bool> ConfirmInstall(int32_t index, uint16_t reserve);
  // What the check of the installed areas found, with a warning for a unit whose last
  // installation stopped during the programming.
  QString AreasText(const Outcome& outcome) const;

  QLabel* installed_ = nullptr;
  QLabel* database_date_ = nullptr;
  std::optional<TDateTime> image_date_;
  QLabel* result_ = nullptr;
  QLabel* areas_ = nullptr;
  QListWidget* list_ = nullptr;
  QListWidget* countries_ = nullptr;
  QPushButton* download_ = nullptr;
  QPushButton* info_ = nullptr;
  QPushButton* install_ = nullptr;
  QPushButton* check_ = nullptr;
  QSpinBox* reserve_ = nullptr;
  bool busy_ = false;
  // Units (UnitKey) whose last installation from this window stopped during the programming.
  std::set<std::string> interrupted_;
};

}  // namespace unit_window
