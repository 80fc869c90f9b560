/*
 * Shows the unit's EEPROM fields in a table and, on request, what its GPS receiver reports. The
 * data comes either from a connected unit or from opened image files, and runner_.Images() tells
 * which. Reads go through the runner as two functions: the first works on the device object, the
 * second updates the widgets. After images are opened, a read is marked pending and starts once
 * the runner is free, while a connected unit's fields are shown straight from the device object.
 */
#include "unit_info_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "host/eeprom_fields.h"
#include "operation_runner.h"
#include "page_controls.h"

namespace unit_window {
namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// The host library's fields as the table shows them: texts as they stand, numbers with the
// decimal comma the window writes every number with, the speed limits one after the other.
Fields TableFields(const nlohmann::ordered_json& fields) {
  Fields rows;
  for (const auto& [name, value] : fields.items()) {
    QString text;
    if (value.is_string()) {
      text = QString::fromStdString(value.get<std::string>());
    } else if (value.is_array()) {
      // Items are joined with spaces, so [30, 50] becomes "30 50".
      QStringList items;
      for (const auto& item : value) items << QString::fromStdString(item.dump());
      text = items.join(QStringLiteral(" "));
    } else if (value.is_number_float()) {
      // Only floating-point values need the swap: 12.5 becomes "12,5".
      text = QString::fromStdString(value.dump()).replace(QLatin1Char('.'), QLatin1Char(','));
    } else {
      text = QString::fromStdString(value.dump());
    }
    rows.emplace_back(QString::fromStdString(name), text);
  }
  return rows;
}

// Carries results from a runner job's first function to its second. Both hold it through a
// shared_ptr, so it outlives the method that started the job.
struct Outcome {
  bool ok = false;
  bool rate_ok = false;
  std::string error;
};

}  // namespace

UnitInfoPage::UnitInfoPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : UnitPage(unit, runner, parent) {
  auto* layout = new QHBoxLayout(this);

  auto* eeprom_column = new QVBoxLayout;
  auto* eeprom_row = new QHBoxLayout;
  read_ = MakeButton(QStringLiteral("&Läs EEPROM igen"), this);
  eeprom_row->addWidget(read_);
  eeprom_row->addStretch();
  eeprom_column->addLayout(eeprom_row);
  eeprom_ = new QTableWidget(0, 2, this);
  NameControl(eeprom_, QStringLiteral("EEPROM"));
  eeprom_->setHorizontalHeaderLabels({QStringLiteral("Fält"), QStringLiteral("Värde")});
  eeprom_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  eeprom_->verticalHeader()->setVisible(false);
  eeprom_->verticalHeader()->setDefaultSectionSize(eeprom_->fontMetrics().height() + 6);
  eeprom_->horizontalHeader()->setStretchLastSection(true);
  eeprom_column->addWidget(eeprom_, 1);
  auto* eeprom_form = new QFormLayout;
  eeprom_result_ = AddValueRow(eeprom_form, QStringLiteral("EEPROM-läsning"), this);
  eeprom_column->addLayout(eeprom_form);
  layout->addLayout(eeprom_column, 3);

  gps_box_ = new QGroupBox(QStringLiteral("GPS-mottagare"), this);
  NameControl(gps_box_, gps_box_->title());
  auto* gps_layout = new QVBoxLayout(gps_box_);
  identify_ = MakeButton(QStringLiteral("Identifiera &GPS-mottagaren"), gps_box_);
  gps_layout->addWidget(identify_);
  auto* gps_form = new QFormLayout;
  receiver_ = AddValueRow(gps_form, QStringLiteral("Mottagare"), gps_box_);
  rate_ = AddValueRow(gps_form, QStringLiteral("Uppdateringsintervall"), gps_box_);
  baud_ = AddValueRow(gps_form, QStringLiteral("Linjehastighet"), gps_box_);
  gps_layout->addLayout(gps_form);
  gps_layout->addStretch();
  layout->addWidget(gps_box_, 2);

  connect(read_, &QPushButton::clicked, this, &UnitInfoPage::ReadEeprom);
  connect(identify_, &QPushButton::clicked, this, &UnitInfoPage::IdentifyGps);
  // Sets the first contents and button states, for a unit that may already be connected or opened.
  UnitChanged();
}

QString UnitInfoPage::Title() const {
  return QStringLiteral("Enhet");
}

bool UnitInfoPage::Applies() const {
  // Pathvane firmware 2.4 and older gives no EEPROM access and has no GPS pass-through.
  if (!unit_.IsSivrek && !unit_.IsPathvane) return false;
  // With images, an EEPROM size is enough; a live unit may instead qualify through GPS
  // pass-through alone.
  if (runner_.Images() != nullptr) return unit_.eepromsize > 0;  // an opened unit: no receiver
  return unit_.IsConnected && (unit_.eepromsize > 0 || unit_.IsGPSTalkCapable);
}

void UnitInfoPage::UnitChanged() {
  // Drops a read still waiting on behalf of the previous unit.
  read_pending_ = false;
  if (runner_.Images() != nullptr) {
    // Describing a unit from its images loads no EEPROM: read the image file's, once the
    // operation that opened them has ended.
    image_loaded_ = false;
    // The rows are emptied at once, so the previous unit's values do not stand there while the
    // read waits.
    eeprom_->setRowCount(0);
    eeprom_result_->clear();
    receiver_->clear();
    rate_->clear();
    baud_->clear();
    read_pending_ = Applies();
    // Runs from the event loop after the current call has returned. If the runner is still busy
    // then, the pending mark stays and SetBusy(false) queues a new try.
    QTimer::singleShot(0, this, &UnitInfoPage::ReadPending);
  } else if (unit_.IsConnected) {
    // Lets ShowEeprom read the device object's structures; without this mark it shows an empty
    // table.
    image_loaded_ = true;
    eeprom_result_->clear();
    receiver_->clear();
    rate_->clear();
    baud_->clear();
    // Connecting loaded the image.
    ShowEeprom();
    if (Applies() && !unit_.IsGPSTalkCapable) {
      receiver_->setText(QStringLiteral("Enheten kan inte koppla fram GPS-mottagaren."));
    }
  }
  UpdateActions();
}

void UnitInfoPage::SetBusy(bool busy) {
  busy_ = busy;
  // Other pages' operations rewrite the image too (a database installation, a firmware update).
  if (!busy && (unit_.IsConnected || runner_.Images() != nullptr)) ShowEeprom();
  // Not from within the runner's report that the last operation ended.
  if (!busy && read_pending_) QTimer::singleShot(0, this, &UnitInfoPage::ReadPending);
  UpdateActions();
}

void UnitInfoPage::UpdateActions() {
  const bool ready = !busy_ && Applies();
  read_->setEnabled(ready && unit_.eepromsize > 0);
  // Identification talks to the receiver, so it needs a live connection; an EEPROM size alone does
  // not enable it.
  identify_->setEnabled(ready && unit_.IsConnected && unit_.IsGPSTalkCapable);
}

// Fills the table from what the device object holds and reads nothing from the unit. When the page
// does not apply or no image is loaded, fields stays empty and the table is cleared.
void UnitInfoPage::ShowEeprom() {
  Fields fields;
  if (Applies() && image_loaded_ && unit_.eepromsize > 0) {
    fields = TableFields(unit_.IsSivrek ? host::SivrekEepromFields(unit_.SivrekEE)
                                        : host::PathvaneEepromFields(unit_.PathvaneEE));
  }
  // The rows must exist before setItem puts cells in them. The table owns its items and deletes
  // those it replaces.
  eeprom_->setRowCount(static_cast<int>(fields.size()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int row = static_cast<int>(i);
    eeprom_->setItem(row, 0, new QTableWidgetItem(fields[i].first));
    eeprom_->setItem(row, 1, new QTableWidgetItem(fields[i].second));
  }
  eeprom_->resizeColumnToContents(0);
}

void UnitInfoPage::ReadPending() {
  // Another operation went first: this one waits for its end (SetBusy). A closing window
  // marks its pages busy before it releases the device object.
  if (!read_pending_ || busy_ || runner_.Busy()) return;
  // Cleared before the read starts: the read itself ends in SetBusy(false), which would otherwise
  // queue another read, again and again.
  read_pending_ = false;
  // Asked again, since the unit may have changed while the read waited.
  if (Applies()) ReadEeprom();
}

// Loads the EEPROM from the unit or from the opened image and then refreshes the table. Serves
// both the button and ReadPending.
void UnitInfoPage::ReadEeprom() {
  TPathvaneSivrek& d = unit_;
  const UnitImages* images = runner_.Images();
  // The loader gets a bare pointer without a length, so the size is checked here. The smaller of
  // the unit's EEPROM and the structure is enough: with 512 and 300 bytes, the file needs at least
  // 300.
  if (images != nullptr &&
      images->eeprom.size() <
          std::min<std::size_t>(unit_.eepromsize,
                                unit_.IsSivrek ? sizeof(EEPROM_data) : sizeof(PATHVANEEE_STRUCT))) {
    eeprom_result_->setText(QStringLiteral("Avbilden har ingen EEPROM-fil av enhetens storlek."));
    return;
  }
  auto outcome = std::make_shared<Outcome>();
  eeprom_result_->clear();
  // images is captured as a plain pointer, so the opened images must stay in place until both
  // functions have run.
  runner_.Run(
      [&d, images, outcome] {
        // Emptied first, so that a text found afterwards belongs to this read.
        d.ErrorString.clear();
        // Source 1 goes with a pointer to the image bytes, source 0 with a null pointer for the
        // connected unit.
        const uint8_t source = images != nullptr ? 1 : 0;
        const uint8_t* bytes = images != nullptr ? images->eeprom.data() : nullptr;
        outcome->ok =
            d.IsSivrek ? d.LoadSivrekEE(true, source, bytes) : d.LoadPathvaneEE(source, bytes);
        outcome->error = d.ErrorString;
      },
      [this, outcome, images] {
        // A failure leaves the mark as it was: fields loaded earlier stay visible, and a table
        // that never had any stays empty.
        if (outcome->ok) image_loaded_ = true;
        ShowEeprom();
        if (outcome->ok) {
          eeprom_result_->setText(images != nullptr ? QStringLiteral("Läst ur avbilden.")
                                                    : QStringLiteral("Läst från enheten."));
          return;
        }
        // Only the Sivrek wording mentions the check byte as a possible cause.
        QString text = unit_.IsSivrek ? QStringLiteral(
                                            "EEPROM kunde inte läsas, eller dess kontrollbyte "
                                            "stämmer inte; fälten visar den förra läsningen.")
                                      : QStringLiteral(
                                            "EEPROM kunde inte läsas; fälten visar den förra "
                                            "läsningen.");
        if (!outcome->error.empty()) {
          text +=
              QStringLiteral(" (") + QString::fromStdString(outcome->error) + QStringLiteral(")");
        }
        eeprom_result_->setText(text);
      });
}

// Asks the receiver for its identity and update interval in one runner job. The answers are left
// in the device object, and the second function reads them from there.
void UnitInfoPage::IdentifyGps() {
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
  // Old answers go before the job starts, so they cannot be taken for the new ones.
  receiver_->clear();
  rate_->clear();
  baud_->clear();
  runner_.Run(
      [&d, outcome] {
        outcome->ok = d.IdentifyGPS();
        // A Pathvane unit has its fixed interval; the library answers without the receiver.
        outcome->rate_ok = d.GetGpsUpdateRate(true);
      },
      [this, outcome] {
        // GPSInfoString is the library's text ("Okänd" when no make was recognised).
        receiver_->setText(QString::fromStdString(unit_.GPSInfoString));
        // The interval is shown only when its query succeeded, for example "200 ms"; otherwise the
        // row says that no positions came.
        rate_->setText(outcome->rate_ok
                           ? QString::number(unit_.GpsUpdateRate) + QStringLiteral(" ms")
                           : QStringLiteral("Inga positioner kom från mottagaren."));
        // A line speed of 0 leaves the row blank.
        baud_->setText(unit_.GPSbaud != 0 ? QString::number(unit_.GPSbaud) + QStringLiteral(" baud")
                                          : QString());
      });
}

}  // namespace unit_window
