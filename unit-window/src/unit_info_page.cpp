#include "unit_info_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "operation_runner.h"
#include "page_controls.h"

namespace unit_window {
namespace {

using Fields = std::vector<std::pair<const char*, QString>>;

// A unit float as the shortest decimal that reads back as the same float.
QString Decimal(float value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? QString::fromLatin1(text, static_cast<int>(end - text)) : QString();
}

QString Number(unsigned value) {
  return QString::number(value);
}

// A flag byte as the unit's documentation writes it: hexadecimal, upper case.
QString Flags(uint8_t value) {
  return QStringLiteral("0x") +
         QString::number(value, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

Fields SivrekFields(const EEPROM_data& e) {
  QStringList limits;
  for (const LeU16& limit : e.SpeedLimits) limits << Number(static_cast<uint16_t>(limit));
  const bool printable = e.BV_char >= 0x20 && e.BV_char < 0x7F;
  return {{"lat", Decimal(e.lat)},
          {"lon", Decimal(e.lon)},
          {"SpeedType", Number(static_cast<uint16_t>(e.SpeedType))},
          {"Year", Number(e.Year)},
          {"Month", Number(e.Month)},
          {"Day", Number(e.Day)},
          {"Hour", Number(e.Hour)},
          {"Minute", Number(e.Minute)},
          {"Second", Number(e.Second)},
          {"Trip", Decimal(e.Trip)},
          {"LogTrip", Decimal(e.LogTrip)},
          {"retardations", Number(static_cast<uint16_t>(e.retardations))},
          {"TripbookCount", Number(static_cast<uint16_t>(e.TripbookCount))},
          {"flags0", Flags(e.flags0.Data)},
          {"UploadedLogs", Number(static_cast<uint16_t>(e.UploadedLogs))},
          {"checksum", Flags(e.checksum)},
          {"DisplayMode", Number(e.DisplayMode)},
          {"X_YellowLimit", Number(e.X_YellowLimit)},
          {"X_RedLimit", Number(e.X_RedLimit)},
          {"flags", Flags(e.flags.Data)},
          {"MaxSpeed", Number(e.MaxSpeed)},
          {"Look_A_Head", Number(e.Look_A_Head)},
          {"SpeedLimits", limits.join(QStringLiteral(" "))},
          {"flags2", Flags(e.flags2.Data)},
          {"CamSeconds", Number(e.CamSeconds)},
          {"OverSpeed", Number(e.OverSpeed)},
          {"flags3", Flags(e.flags3.Data)},
          {"flags4", Flags(e.flags4.Data)},
          {"NewIsaSpeedDisplayDelay", Number(e.NewIsaSpeedDisplayDelay)},
          {"IsaOverSpeedToggleDelay", Number(e.IsaOverSpeedToggleDelay)},
          {"ShowNormalToggleDelay", Number(e.ShowNormalToggleDelay)},
          {"YellowBeepDelay", Number(e.YellowBeepDelay)},
          {"RedBeepDelay", Number(e.RedBeepDelay)},
          {"SpeedCamSound", Number(e.SpeedCamSound)},
          {"SpeedCamSpeedSound", Number(e.SpeedCamSpeedSound)},
          {"NewSpeedLower", Number(e.NewSpeedLower)},
          {"NewSpeedFaster", Number(e.NewSpeedFaster)},
          {"YellowSound", Number(e.YellowSound)},
          {"RedSound", Number(e.RedSound)},
          {"AddTunnel", Number(e.AddTunnel)},
          {"AddStart", Number(e.AddStart)},
          {"LogStopTime", Number(e.LogStopTime)},
          {"SpeedDistanceUnit", Flags(e.SpeedDistanceUnit.Data)},
          {"flags5", Flags(e.flags5.Data)},
          {"BL_VerLo", Number(e.BL_VerLo)},
          {"BL_VerHi", Number(e.BL_VerHi)},
          {"DB_Year", Number(e.DB_Year)},
          {"DB_Month", Number(e.DB_Month)},
          {"DB_Day", Number(e.DB_Day)},
          {"BV_char", printable ? QString(QLatin1Char(static_cast<char>(e.BV_char))) : QString()},
          {"BV_subversion", Number(e.BV_subversion)},
          {"Marginal", Number(e.Marginal)},
          {"AutoLogSetting", Number(e.AutoLogSetting)},
          {"MinLogMoving", Number(static_cast<uint16_t>(e.MinLogMoving))},
          {"TriggerVolt", Number(e.TriggerVolt)},
          {"SecondsTriggerTripbook", Number(e.SecondsTriggerTripbook)},
          {"flags6", Flags(e.flags6.Data)},
          {"flags7", Flags(e.flags7.Data)},
          {"flags8", Flags(e.flags8.Data)},
          {"checksum2", Flags(e.checksum2)},
          {"green_trip_50", Decimal(e.green_trip_50)},
          {"over_trip_50", Decimal(e.over_trip_50)},
          {"timer_50", Decimal(e.timer_50)},
          {"green_trip", Decimal(e.green_trip)},
          {"over_trip", Decimal(e.over_trip)},
          {"timer", Decimal(e.timer)},
          {"PersonalCamPos", Number(static_cast<uint16_t>(e.PersonalCamPos))},
          {"checksum3", Flags(e.checksum3)},
          {"checksum4", Flags(e.checksum4)},
          {"gps_baud", Number(e.gps_baud)},
          {"wifi_baud", Number(e.wifi_baud)},
          {"checksum5", Flags(e.checksum5)},
          {"checksum6", Flags(e.checksum6)}};
}

Fields PathvaneFields(const PATHVANEEE_STRUCT& e) {
  return {{"ID_Num", Number(static_cast<uint32_t>(e.ID_Num))},
          {"Year", Number(static_cast<uint16_t>(e.Year))},
          {"Month", Number(e.Month)},
          {"Day", Number(e.Day)},
          {"Hour", Number(e.Hour)},
          {"Min", Number(e.Min)},
          {"Sec", Number(e.Sec)},
          {"Sec100", Number(e.Sec100)},
          {"MaxPos", Number(static_cast<uint16_t>(e.MaxPos))},
          {"StartLog", Number(static_cast<uint16_t>(e.StartLog))},
          {"NumLog", Number(static_cast<uint16_t>(e.NumLog))},
          {"MaxLog", Number(static_cast<uint16_t>(e.MaxLog))},
          {"LastLat", Decimal(e.LastLat)},
          {"LastLon", Decimal(e.LastLon)},
          {"LastYear", Number(e.LastYear)},
          {"LastMonth", Number(e.LastMonth)},
          {"LastDay", Number(e.LastDay)},
          {"LastHour", Number(e.LastHour)},
          {"LastMinute", Number(e.LastMinute)},
          {"TripLog", Decimal(e.TripLog)},
          {"TripDisp", Decimal(e.TripDisp)}};
}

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
  read_ = MakeButton(QStringLiteral("Läs EEPROM igen"), this);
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
  identify_ = MakeButton(QStringLiteral("Identifiera GPS-mottagaren"), gps_box_);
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
  UnitChanged();
}

QString UnitInfoPage::Title() const {
  return QStringLiteral("Enhet");
}

bool UnitInfoPage::Applies() const {
  // Pathvane firmware 2.4 and older gives no EEPROM access and has no GPS pass-through.
  if (!unit_.IsSivrek && !unit_.IsPathvane) return false;
  if (runner_.Images() != nullptr) return unit_.eepromsize > 0;  // an opened unit: no receiver
  return unit_.IsConnected && (unit_.eepromsize > 0 || unit_.IsGPSTalkCapable);
}

void UnitInfoPage::UnitChanged() {
  if (runner_.Images() != nullptr) {
    // Describing a unit from its images loads no EEPROM: read the image file's, once the
    // operation that opened them has ended.
    image_loaded_ = false;
    eeprom_->setRowCount(0);
    eeprom_result_->clear();
    receiver_->clear();
    rate_->clear();
    baud_->clear();
    if (Applies()) QTimer::singleShot(0, this, &UnitInfoPage::ReadEeprom);
  } else if (unit_.IsConnected) {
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
  UpdateActions();
}

void UnitInfoPage::UpdateActions() {
  const bool ready = !busy_ && Applies();
  read_->setEnabled(ready && unit_.eepromsize > 0);
  identify_->setEnabled(ready && unit_.IsConnected && unit_.IsGPSTalkCapable);
}

void UnitInfoPage::ShowEeprom() {
  const Fields fields = !Applies() || !image_loaded_ || unit_.eepromsize == 0 ? Fields()
                        : unit_.IsSivrek ? SivrekFields(unit_.SivrekEE)
                                         : PathvaneFields(unit_.PathvaneEE);
  eeprom_->setRowCount(static_cast<int>(fields.size()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int row = static_cast<int>(i);
    eeprom_->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(fields[i].first)));
    eeprom_->setItem(row, 1, new QTableWidgetItem(fields[i].second));
  }
  eeprom_->resizeColumnToContents(0);
}

void UnitInfoPage::ReadEeprom() {
  TPathvaneSivrek& d = unit_;
  const UnitImages* images = runner_.Images();
  if (images != nullptr &&
      images->eeprom.size() <
          std::min<std::size_t>(unit_.eepromsize,
                                unit_.IsSivrek ? sizeof(EEPROM_data) : sizeof(PATHVANEEE_STRUCT))) {
    eeprom_result_->setText(QStringLiteral("Avbilden har ingen EEPROM-fil av enhetens storlek."));
    return;
  }
  auto outcome = std::make_shared<Outcome>();
  eeprom_result_->clear();
  runner_.Run(
      [&d, images, outcome] {
        d.ErrorString.clear();
        const uint8_t source = images != nullptr ? 1 : 0;
        const uint8_t* bytes = images != nullptr ? images->eeprom.data() : nullptr;
        outcome->ok =
            d.IsSivrek ? d.LoadSivrekEE(true, source, bytes) : d.LoadPathvaneEE(source, bytes);
        outcome->error = d.ErrorString;
      },
      [this, outcome, images] {
        if (outcome->ok) image_loaded_ = true;
        ShowEeprom();
        if (outcome->ok) {
          eeprom_result_->setText(images != nullptr ? QStringLiteral("Läst ur avbilden.")
                                                    : QStringLiteral("Läst från enheten."));
          return;
        }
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

void UnitInfoPage::IdentifyGps() {
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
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
        rate_->setText(outcome->rate_ok
                           ? QString::number(unit_.GpsUpdateRate) + QStringLiteral(" ms")
                           : QStringLiteral("Inga positioner kom från mottagaren."));
        baud_->setText(unit_.GPSbaud != 0 ? QString::number(unit_.GPSbaud) + QStringLiteral(" baud")
                                          : QString());
      });
}

}  // namespace unit_window
