// Körjournal: downloads the unit's driving journal and shows its trips, the check's status
// lines, how full the journal memory is and a map of the trips.
#pragma once

#include <QPushButton>

#include "unit_page.h"

namespace unit_window {

class JournalPage : public UnitPage {
  Q_OBJECT
 public:
  JournalPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);

  QString Title() const override;
  bool Applies() const override;
  void UnitChanged() override;
  void SetBusy(bool busy) override;

 private:
  QPushButton* download_ = nullptr;
};

}  // namespace unit_window
