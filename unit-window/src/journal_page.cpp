#include "journal_page.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "display_text.h"
#include "file_problem_text.h"
#include "host/journal_export.h"
#include "host/unit_records.h"
#include "operation_runner.h"
#include "page_controls.h"
#include "platform/qt_string_list.h"
#include "trip_map.h"
#include "unit_writes.h"

namespace unit_window {

JournalPage::JournalPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : UnitPage(unit, runner, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* actions = new QHBoxLayout;
  download_ = MakeButton(QStringLiteral("&Hämta körjournal"), this);
  include_all_ = new QCheckBox(QStringLiteral("Även &raderade punkter"), this);
  NameControl(include_all_, include_all_->text());
  include_all_->setToolTip(
      QStringLiteral("Läser varje punkt i journalens minnesområde, även tömda (Sivrek)"));
  export_gpx_ = MakeButton(QStringLiteral("Exportera &GPX…"), this);
  export_csv_ = MakeButton(QStringLiteral("Exportera &CSV…"), this);
  export_json_ = MakeButton(QStringLiteral("Exportera &JSON…"), this);
  delete_ = MakeButton(QStringLiteral("&Töm körjournalen"), this);
  actions->addWidget(download_);
  actions->addWidget(include_all_);
  actions->addSpacing(16);
  actions->addWidget(export_gpx_);
  actions->addWidget(export_csv_);
  actions->addWidget(export_json_);
  actions->addStretch();
  actions->addWidget(delete_);
  layout->addLayout(actions);

  auto* facts = new QHBoxLayout;
  outcome_ = MakeValueLabel(QStringLiteral("Resultat"), this);
  usage_ = MakeValueLabel(QStringLiteral("Minnesanvändning"), this);
  QLabel* usage_caption = MakeCaption(QStringLiteral("Minnesanvändning"), usage_, this);
  facts->addWidget(outcome_, 1);
  facts->addWidget(usage_caption);
  facts->addWidget(usage_);
  layout->addLayout(facts);

  auto* split = new QSplitter(Qt::Horizontal, this);
  table_ = new QTableWidget(0, 6, split);
  NameControl(table_, QStringLiteral("Resor"));
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Start"), QStringLiteral("Slut"), QStringLiteral("Startposition"),
       QStringLiteral("Slutposition"), QStringLiteral("Sträcka (km)"), QStringLiteral("Restyp")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* side = new QSplitter(Qt::Vertical, split);
  map_ = new TripMap(side);
  NameControl(map_, QStringLiteral("Karta"));
  check_ = new platform::QtStringList(side);
  NameControl(check_, QStringLiteral("Kontroll"));
  check_->setToolTip(QStringLiteral("Kontrollens meddelanden om punkter som inte togs med"));
  split->addWidget(table_);
  split->addWidget(side);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  layout->addWidget(split, 1);

  connect(download_, &QPushButton::clicked, this, &JournalPage::Download);
  connect(export_gpx_, &QPushButton::clicked, this, [this] { Export(0); });
  connect(export_csv_, &QPushButton::clicked, this, [this] { Export(1); });
  connect(export_json_, &QPushButton::clicked, this, [this] { Export(2); });
  connect(delete_, &QPushButton::clicked, this, &JournalPage::Delete);
  Clear();
}

QString JournalPage::Title() const {
  return QStringLiteral("Körjournal");
}

bool JournalPage::Applies() const {
  return unit_.IsTripbook && (unit_.IsConnected || runner_.Images() != nullptr);
}

std::vector<std::string> JournalPage::StatusLines() const {
  return check_->Lines();
}

QString JournalPage::ResultText(int32_t result) {
  switch (result) {
    case -1:
      return QStringLiteral("Enheten har ingen körjournal");
    case -2:
      return QStringLiteral("Enhetens EEPROM kunde inte läsas");
    case -3:
      return QStringLiteral("Körjournalen är tom");
    case -4:
      return QStringLiteral("Körjournalen stämmer inte med enhetens minnesområde");
    case -5:
      return QStringLiteral("Körjournalen kunde inte läsas ur flashminnet");
    case -6:
      return QStringLiteral("Okänd enhet");
    case -100:
      return QStringLiteral("Körjournalen har datum som inte går att rätta (veckoräknaren)");
    default:
      return result >= 0 ? QStringLiteral("%1 resor").arg(result)
                         : QStringLiteral("Körjournalen kunde inte hämtas (%1)").arg(result);
  }
}

void JournalPage::UnitChanged() {
  // A unit that went away leaves its journal and the last outcome to be read; a new one
  // starts empty.
  if (unit_.IsConnected || runner_.Images() != nullptr) Clear();
  include_all_->setVisible(unit_.IsSivrek);
  UpdateActions();
}

void JournalPage::SetBusy(bool busy) {
  busy_ = busy;
  UpdateActions();
}

void JournalPage::UpdateActions() {
  const bool ready = !busy_ && Applies();
  download_->setEnabled(ready);
  include_all_->setEnabled(ready);
  const bool have = ready && downloaded_ && result_ >= 0;
  export_gpx_->setEnabled(have);
  export_csv_->setEnabled(have);
  export_json_->setEnabled(have);
  delete_->setEnabled(ready && unit_.IsConnected);
}

void JournalPage::Clear() {
  downloaded_ = false;
  result_ = 0;
  trips_.clear();
  date7168bug_ = false;
  check_->clear();
  outcome_->clear();
  usage_->setText(QStringLiteral("–"));
  ShowTrips();
}

void JournalPage::Download() {
  const UnitImages* images = runner_.Images();
  const bool all = include_all_->isChecked() && unit_.IsSivrek;
  auto result = std::make_shared<int32_t>(0);
  auto usage = std::make_shared<float>(-1.0f);
  check_->clear();
  // The check's status lines go to this page's list while the download runs.
  platform::StringList* previous = unit_.Status;
  unit_.Status = check_;
  TPathvaneSivrek& unit = unit_;
  const bool started = runner_.Run(
      [&unit, images, all, result, usage] {
        unit.Error = 0;
        unit.ErrorString.clear();
        if (images != nullptr) {
          *result = unit.DownloadTripbook(all, 1, images->flash, images->eeprom);
          return;
        }
        *result = unit.DownloadTripbook(all);
        if (*result >= 0 && !unit.Cancelled) *usage = unit.TripbookUsage();
        // The unit's store keeps when its journal was last downloaded here (Översikt says it).
        if (*result >= 0 && host::RecordJournalDownload(WindowDataDirectory(), unit)) {
          unit.ShowMemo("Enhetens arkiv kunde inte skrivas: hämtningen antecknades inte.");
        }
      },
      [this, previous, result, usage] {
        unit_.Status = previous;
        Downloaded(*result, *usage, unit_.Cancelled);
      });
  if (!started) unit_.Status = previous;
}

void JournalPage::Downloaded(int32_t result, float usage, bool cancelled) {
  downloaded_ = true;
  result_ = result;
  date7168bug_ = unit_.Date7168Bug;
  trips_.clear();
  if (result > 0) {
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(result), unit_.LogData.size());
    trips_.assign(unit_.LogData.begin(),
                  unit_.LogData.begin() + static_cast<std::ptrdiff_t>(count));
  }
  QString text = ResultText(result);
  if (unit_.Error == -99 || (result < 0 && !unit_.ErrorString.empty())) {
    text += QStringLiteral(": ") + QString::fromStdString(unit_.ErrorString);
  }
  if (cancelled) text = QStringLiteral("Avbrutet: ") + text;
  outcome_->setText(text);
  unit_.ShowMemo(text.toStdString());
  ShowTrips();
  ShowUsage(usage);
  UpdateActions();
}

void JournalPage::ShowTrips() {
  table_->setRowCount(static_cast<int>(trips_.size()));
  const QLocale swedish(QLocale::Swedish);
  for (std::size_t k = 0; k < trips_.size(); ++k) {
    const TripbookDataStruct& t = trips_[k];
    const QString cells[] = {MinuteText(t.StartTid),
                             MinuteText(t.SlutTid),
                             PositionText(t.StartLat, t.StartLon),
                             PositionText(t.SlutLat, t.SlutLon),
                             swedish.toString(t.Distance / 1000.0, 'f', 1),
                             TravelTypeText(t.TravelType)};
    for (int column = 0; column < 6; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column == 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(static_cast<int>(k), column, item);
    }
  }
  map_->SetTrips(trips_);
}

void JournalPage::ShowUsage(float usage) {
  if (runner_.Images() != nullptr) {
    usage_->setText(QStringLiteral("– (avbild)"));
    return;
  }
  if (usage < 0) {
    usage_->setText(QStringLiteral("okänd"));
    return;
  }
  const QLocale swedish(QLocale::Swedish);
  QString text = swedish.toString(static_cast<double>(usage), 'f', 1) + QStringLiteral(" % använt");
  text += unit_.TripbookDaysLeft >= 0
              ? QStringLiteral(", %1 dagar kvar").arg(unit_.TripbookDaysLeft)
              : QStringLiteral(", dagar kvar kan inte uppskattas");
  usage_->setText(text);
}

void JournalPage::Export(int format) {
  struct Kind {
    host::JournalFormat format;
    const char* caption;
    const char* filter;
    const char* suffix;
  };
  static const Kind kKinds[] = {
      {host::JournalFormat::kGpx, "Exportera körjournalen som GPX", "GPX-filer (*.gpx)", ".gpx"},
      {host::JournalFormat::kCsv, "Exportera körjournalen som CSV", "CSV-filer (*.csv)", ".csv"},
      {host::JournalFormat::kJson, "Exportera körjournalen som JSON", "JSON-filer (*.json)",
       ".json"}};
  if (busy_ || !downloaded_ || format < 0 || format > 2) return;
  const Kind& kind = kKinds[format];
  QString path = WindowDialogs().save_file(this, QString::fromUtf8(kind.caption),
                                           QString::fromUtf8(kind.filter));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QString::fromUtf8(kind.suffix);
  host::JournalRecords records;
  records.result = result_;
  records.trips = trips_;
  records.status = StatusLines();
  records.date7168bug = date7168bug_;
  const std::string file = path.toStdString();
  const host::ExportResult written =
      kind.format == host::JournalFormat::kGpx
          ? host::WriteTextFile(file, host::JournalGpx(records.trips, "TripbookUnit"))
          : host::WriteJournal(file, records, kind.format);
  const QString text =
      written ? QStringLiteral("Körjournalen sparad i %1").arg(path)
              : QStringLiteral("Körjournalen kunde inte sparas: %1")
                    .arg(QString::fromStdString(written.problem ? SwedishFileText(*written.problem)
                                                                : written.error));
  outcome_->setText(text);
  unit_.ShowMemo(text.toStdString());
}

void JournalPage::Delete() {
  if (busy_ || !unit_.IsConnected) return;
  const std::optional<bool> backup = WindowDialogs().confirm_write(
      this, QStringLiteral("Töm körjournalen i enheten? Resorna går inte att hämta "
                           "efteråt."));
  if (!backup) return;
  auto written = std::make_shared<host::UnitWriteResult>();
  TPathvaneSivrek& unit = unit_;
  runner_.Run(
      [&unit, written, backup_first = *backup] {
        *written = RunWindowWrite(unit, host::JournalDeleteRequest(unit), backup_first,
                                  [&unit] { return unit.DeleteTripbookData(); });
      },
      [this, written] {
        const bool ok = written->written;
        QString text = ok ? QStringLiteral("Körjournalen är tömd")
                          : QStringLiteral("Körjournalen kunde inte tömmas");
        if (written->refused) {
          text = SwedishStoreText(*written->problem);
        } else if (!ok && !written->ErrorString.empty()) {
          text += QStringLiteral(": ") + QString::fromStdString(written->ErrorString);
        }
        Clear();
        outcome_->setText(text);
        unit_.ShowMemo(text.toStdString());
        UpdateActions();
      },
      UnitAccess::kWrites);
}

}  // namespace unit_window
