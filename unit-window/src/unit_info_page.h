// Enhet: the unit's EEPROM image decoded field by field (read-only), and for units that can
// pass their link to the GPS receiver, the receiver's make and firmware, its update interval
// and line speed.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "unit_page.h"

namespace unit_window {

class UnitInfoPage : public UnitPage {
  Q_OBJECT
 public:
  UnitInfoPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);

  QString Title() const override;
  bool Applies() const override;
  void UnitChanged() override;
  void SetBusy(bool busy) override;

 private:
  void ReadEeprom();
  // The opened unit's EEPROM image, read as soon as no other operation runs.
  void ReadPending();
  void IdentifyGps();
  // The fields of the image the device object holds.
  void ShowEeprom();
  void UpdateActions();

  QTableWidget* eeprom_ = nullptr;
  QLabel* eeprom_result_ = nullptr;
  QPushButton* read_ = nullptr;
  QGroupBox* gps_box_ = nullptr;
  QPushButton* identify_ = nullptr;
  QLabel* receiver_ = nullptr;
  QLabel* rate_ = nullptr;
  QLabel* baud_ = nullptr;
  bool busy_ = false;
  // The device object holds this unit's image: read when it connected, or from the opened
  // unit's file.
  bool image_loaded_ = false;
  bool read_pending_ = false;
};

}  // namespace unit_window
