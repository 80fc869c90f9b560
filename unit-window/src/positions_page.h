// Egna positioner: the positions the user saved in the unit, as a table, and their export to
// a KML file for map programs.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "unit_page.h"

namespace unit_window {

class PositionsPage : public UnitPage {
  Q_OBJECT
 public:
  static constexpr const char* kExportTitle = "Exportera egna positioner till KML";

  PositionsPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);

  QString Title() const override;
  bool Applies() const override;
  void UnitChanged() override;
  void SetBusy(bool busy) override;

 private:
  void ReadPositions();
  void ExportKml();
  QString AskFile();
  void ShowPositions();
  void UpdateActions();

  QTableWidget* table_ = nullptr;
  QLabel* counts_ = nullptr;
  QLabel* result_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* export_ = nullptr;
  bool busy_ = false;
  bool read_done_ = false;  // the table holds what the unit has now
};

}  // namespace unit_window
