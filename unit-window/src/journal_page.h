// Körjournal: downloads the unit's driving journal (or reads it from an opened image) and
// shows its trips, the check's status lines, how full the journal memory is and a map of the
// trips; exports the trips and empties the unit's journal.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "device/journal/journal_records.h"
#include "unit_page.h"

namespace platform {
class QtStringList;
}  // namespace platform

namespace unit_window {

class TripMap;

class JournalPage : public UnitPage {
  Q_OBJECT
 public:
  JournalPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);

  QString Title() const override;
  bool Applies() const override;
  void UnitChanged() override;
  void SetBusy(bool busy) override;

  // The result of the last download (DownloadTripbook's count or code) and its trips.
  int32_t Result() const { return result_; }
  const std::vector<TripbookDataStruct>& Trips() const { return trips_; }
  std::vector<std::string> StatusLines() const;

  // What a negative result of DownloadTripbook means, in words.
  static QString ResultText(int32_t result);

 private:
  void Download();
  void Downloaded(int32_t result, float usage, bool cancelled);
  void Export(int format);
  void Delete();
  void Clear();
  void ShowTrips();
  void ShowUsage(float usage);
  void UpdateActions();

  QPushButton* download_ = nullptr;
  QCheckBox* include_all_ = nullptr;
  QPushButton* export_gpx_ = nullptr;
  QPushButton* export_csv_ = nullptr;
  QPushButton* export_json_ = nullptr;
  QPushButton* delete_ = nullptr;
  QLabel* outcome_ = nullptr;
  QLabel* usage_ = nullptr;
  QTableWidget* table_ = nullptr;
  platform::QtStringList* check_ = nullptr;
  TripMap* map_ = nullptr;
  bool busy_ = false;
  bool downloaded_ = false;
  int32_t result_ = 0;
  std::vector<TripbookDataStruct> trips_;
  bool date7168bug_ = false;
};

}  // namespace unit_window
