#include "databases_page.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "display_text.h"
#include "host/installation_positions.h"
#include "host/reserved_slots.h"
#include "host/text_format.h"
#include "memo_capture.h"
#include "operation_runner.h"
#include "page_controls.h"
#include "unit_writes.h"

namespace unit_window {
namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// `text`, followed by the library's reason when it gave one.
QString WithReason(const QString& text, const std::string& reason) {
  return reason.empty() ? text : text + QStringLiteral(" (") + Text(reason) + QStringLiteral(")");
}

const QString kNoList = QStringLiteral("Ingen databaslista kunde hämtas för enheten.");
const QString kCancelledBefore = QStringLiteral("Installationen avbröts; inget installerades.");
const QString kDownloadCancelled = QStringLiteral("Hämtningen avbröts; enheten är orörd.");
const QString kNotDownloaded =
    QStringLiteral("Databasen kunde inte hämtas, eller den klarade inte kontrollen.");

// The line the library shows right before it programs the flash; on a Sivrek unit the EEPROM
// has then been written.
constexpr char kProgrammingLine[] = "Programmerar...";

// What the unit may hold when InstallDatabase stopped part-way: the EEPROM of a Sivrek unit is
// written before the flash, and the flash from address 0 on.
QString MayHoldText(bool sivrek, bool programming) {
  if (sivrek && programming) {
    return QStringLiteral(
        "enhetens EEPROM har redan den nya databasens datum och antal egna positioner, och "
        "databasen i flashminnet kan vara ofullständig");
  }
  if (sivrek) {
    return QStringLiteral(
        "enheten har kvar sin gamla databas, men dess EEPROM kan redan ha den nya databasens "
        "datum och antal egna positioner");
  }
  return QStringLiteral("databasen i enheten kan vara ofullständig");
}

// After "Avbryt" stopped InstallDatabase.
QString CancelledInstallText(bool sivrek, bool programming) {
  if (!sivrek && !programming) return kCancelledBefore;
  return QStringLiteral("Installationen avbröts ") +
         (programming ? QStringLiteral("under programmeringen: ")
                      : QStringLiteral("innan flashminnet skrevs: ")) +
         MayHoldText(sivrek, programming) + QStringLiteral(". Installera en databas igen.");
}

// After InstallDatabase failed once it had begun to write (not a refusal), or the unit went
// away under it.
QString FailedInstallText(bool sivrek, bool programming, bool lost, const std::string& reason) {
  if (lost && !sivrek && !programming) {
    return QStringLiteral(
        "Enheten försvann under installationen; inget installerades. Anslut enheten och "
        "installera en databas igen.");
  }
  if (lost) {
    return QStringLiteral("Enheten försvann ") +
           (programming ? QStringLiteral("under programmeringen: ")
                        : QStringLiteral("innan flashminnet skrevs: ")) +
           MayHoldText(sivrek, programming) +
           QStringLiteral(". Anslut enheten och installera en databas igen.");
  }
  return WithReason(QStringLiteral("Programmeringen misslyckades"), reason) + QStringLiteral(": ") +
         MayHoldText(sivrek, true) + QStringLiteral(". Installera en databas igen.");
}

const QString kAreasMatch = QStringLiteral("De installerade områdena stämmer med katalogen.");
const QString kAreasDiffer = QStringLiteral(
    "De installerade områdena stämmer inte med någon databas i katalogen för enheten.");
// The check reads only the flash index, which the programming writes first.
const QString kAreasAfterInterrupted = QStringLiteral(
    " Den senaste installationen i enheten avbröts under programmeringen, så databasen kan vara "
    "ofullständig även om områdena stämmer. Installera en databas igen.");

// The unit as the page remembers an interrupted installation in it, across a replug.
std::string UnitKey(const TPathvaneSivrek& d) {
  const uint64_t serial = d.IsSivrek ? d.Sivrek300.h.Value() : d.Pathvane_Type.CheckNum.Value();
  return d.UnitNameString + "#" + std::to_string(serial);
}

}  // namespace

// What one database operation found, handed from the worker to the main thread.
struct DatabasesPage::Outcome {
  bool ok = false;
  QString text;
  std::string error;
  bool reason_in_memo = false;        // the library showed why in the memo
  bool cancelled_installing = false;  // "Avbryt" stopped InstallDatabase itself
  bool installing = false;            // InstallDatabase ran
  bool sivrek = false;
  std::optional<TDateTime> image_date;  // of the database installed
  std::string unit;                     // UnitKey
};

DatabasesPage::DatabasesPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : UnitPage(unit, runner, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  installed_ = AddValueRow(form, QStringLiteral("Databasen installerades"), this);
  database_date_ = AddValueRow(form, QStringLiteral("Databasens datum"), this);
  layout->addLayout(form);

  auto* top_row = new QHBoxLayout;
  download_ = MakeButton(QStringLiteral("&Hämta databaslistan"), this);
  top_row->addWidget(download_);
  top_row->addStretch();
  layout->addLayout(top_row);

  auto* lists = new QGridLayout;
  list_ = new QListWidget(this);
  NameControl(list_, QStringLiteral("Databaser"));
  countries_ = new QListWidget(this);
  NameControl(countries_, QStringLiteral("Fartkameror per land"));
  auto* list_caption = new QLabel(QStringLiteral("Databaser för enheten:"), this);
  list_caption->setBuddy(list_);
  auto* countries_caption = new QLabel(QStringLiteral("Fartkameror per land:"), this);
  countries_caption->setBuddy(countries_);
  lists->addWidget(list_caption, 0, 0);
  lists->addWidget(countries_caption, 0, 1);
  lists->addWidget(list_, 1, 0);
  lists->addWidget(countries_, 1, 1);
  lists->setColumnStretch(0, 3);
  lists->setColumnStretch(1, 1);
  layout->addLayout(lists, 1);

  auto* reserve_row = new QHBoxLayout;
  reserve_ = new QSpinBox(this);
  const QString reserve_name = QStringLiteral("Reserverade platser för egna positioner");
  NameControl(reserve_, reserve_name);
  reserve_->setRange(0, static_cast<int>(host::kMaxReservedSlots));
  reserve_->setToolTip(
      QStringLiteral("Tomma platser som installationen lämnar efter databasens fartkameror, "
                     "för egna positioner som sparas i enheten senare (Sivrek-enheter med "
                     "fartkameror)."));
  QLabel* reserve_caption =
      MakeCaption(QStringLiteral("&Reserverade platser för egna positioner"), reserve_, this);
  reserve_row->addWidget(reserve_caption);
  reserve_row->addWidget(reserve_);
  reserve_row->addStretch();
  layout->addLayout(reserve_row);

  auto* actions = new QHBoxLayout;
  info_ = MakeButton(QStringLiteral("Visa &fartkameror per land"), this);
  install_ = MakeButton(QStringLiteral("&Installera"), this);
  check_ = MakeButton(QStringLiteral("Kontrollera installerade &områden"), this);
  actions->addWidget(info_);
  actions->addWidget(install_);
  actions->addWidget(check_);
  actions->addStretch();
  layout->addLayout(actions);

  auto* results = new QFormLayout;
  result_ = AddValueRow(results, QStringLiteral("Databasbesked"), this);
  areas_ = AddValueRow(results, QStringLiteral("Installerade områden"), this);
  layout->addLayout(results);

  connect(download_, &QPushButton::clicked, this, &DatabasesPage::DownloadList);
  connect(info_, &QPushButton::clicked, this, &DatabasesPage::ShowCountries);
  connect(install_, &QPushButton::clicked, this, &DatabasesPage::Install);
  connect(check_, &QPushButton::clicked, this, &DatabasesPage::CheckAreas);
  connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
  UnitChanged();
}

QString DatabasesPage::Title() const {
  return QStringLiteral("Databaser");
}

bool DatabasesPage::Applies() const {
  // A unit whose memory size is unknown can take no database.
  return unit_.IsConnected && (unit_.IsSivrek || unit_.IsPathvane) && unit_.flashsize > 0;
}

void DatabasesPage::UnitChanged() {
  // A unit that went away leaves the last result readable (why an installation failed).
  if (unit_.IsConnected) {
    list_->clear();
    countries_->clear();
    result_->clear();
    areas_->clear();
    image_date_.reset();
    ShowInstalledDate();
  }
  UpdateActions();
}

void DatabasesPage::ShowDatabaseDate(std::optional<TDateTime> image_date) {
  image_date_ = image_date;
  ShowInstalledDate();
}

void DatabasesPage::SetBusy(bool busy) {
  busy_ = busy;
  if (!busy && unit_.IsConnected) ShowInstalledDate();
  UpdateActions();
}

void DatabasesPage::UpdateActions() {
  const bool ready = !busy_ && Applies();
  download_->setEnabled(ready);
  info_->setEnabled(ready && Chosen() >= 0);
  install_->setEnabled(ready && Chosen() >= 0);
  // A Pathvane unit has no flash areas to check.
  check_->setEnabled(ready && unit_.IsSivrek);
  // A Pathvane unit has no camera area to grow; without cameras there are no positions.
  reserve_->setEnabled(ready && TakesReserve());
}

bool DatabasesPage::TakesReserve() const {
  return unit_.IsSivrek && unit_.IsCam;
}

int DatabasesPage::Chosen() const {
  return list_->currentRow();
}

void DatabasesPage::ShowInstalledDate() {
  if (!Applies()) {
    database_date_->clear();
  } else {
    database_date_->setText(image_date_ ? MinuteText(*image_date_)
                                        : QStringLiteral("Okänt (enheten sparar det inte)"));
  }
  if (!Applies()) {
    installed_->clear();
  } else if (unit_.IsPathvane) {
    installed_->setText(QStringLiteral("Enheten sparar inte installationsdagen"));
  } else {
    const EEPROM_data& ee = unit_.SivrekEE;
    const bool known = ee.DB_Month >= 1 && ee.DB_Month <= 12 && ee.DB_Day >= 1 && ee.DB_Day <= 31;
    installed_->setText(known ? QStringLiteral("%1-%2-%3")
                                    .arg(2000 + ee.DB_Year)
                                    .arg(ee.DB_Month, 2, 10, QLatin1Char('0'))
                                    .arg(ee.DB_Day, 2, 10, QLatin1Char('0'))
                              : QStringLiteral("Ingen uppgift i enheten"));
  }
}

void DatabasesPage::ShowList() {
  const int chosen = std::max(Chosen(), 0);
  list_->clear();
  for (int32_t i = 0; i < unit_.NumDB && static_cast<std::size_t>(i) < unit_.DatabaseList.size();
       ++i) {
    const DatabaseListStruct& entry = unit_.DatabaseList[static_cast<std::size_t>(i)];
    QString line = Text(entry.Description) + QStringLiteral("  (") + Text(entry.Filename) +
                   QStringLiteral(")");
    if (entry.Downloaded) line += QStringLiteral("  daterad ") + MinuteText(entry.FileDate);
    list_->addItem(line);
  }
  if (list_->count() > 0) list_->setCurrentRow(std::min(chosen, list_->count() - 1));
}

void DatabasesPage::DownloadList() {
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
  result_->clear();
  runner_.Run(
      [&d, outcome] {
        d.ErrorString.clear();
        // The list the server offers now, never the catalogue fetched before.
        d.ForgetSivrekTxt();
        outcome->ok = d.DownloadDatabaseList(false);
        outcome->error = d.ErrorString;
        if (!outcome->ok && d.Cancelled) outcome->text = kDownloadCancelled;
      },
      [this, outcome] {
        countries_->clear();
        if (!outcome->ok) {
          list_->clear();
          result_->setText(outcome->text.isEmpty() ? WithReason(kNoList, outcome->error)
                                                   : outcome->text);
          return;
        }
        ShowList();
        result_->setText(
            unit_.NumDB == 0 ? QStringLiteral("Servern erbjuder ingen databas för enheten.")
            : unit_.NumDB == 1
                ? QStringLiteral("1 databas erbjuds för enheten.")
                : QStringLiteral("%1 databaser erbjuds för enheten.").arg(unit_.NumDB));
      });
}

void DatabasesPage::ShowCountries() {
  const int32_t index = Chosen();
  if (index < 0) return;
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
  auto capture = std::make_shared<MemoCapture>(d);
  result_->clear();
  countries_->clear();
  runner_.Run(
      [&d, index, outcome] {
        d.ErrorString.clear();
        if (!d.DownloadDatabase(index)) {
          outcome->text = d.Cancelled ? kDownloadCancelled : kNotDownloaded;
          outcome->error = d.ErrorString;
          return;
        }
        outcome->ok = d.DatabaseInfo(index);
        outcome->text = QStringLiteral("Databasen har en position utanför det giltiga området.");
        outcome->error = d.ErrorString;
      },
      [this, outcome, capture] {
        const std::vector<std::string> lines = capture->Lines();
        ShowList();
        if (!outcome->ok) {
          result_->setText(WithReason(outcome->text, outcome->error));
          return;
        }
        // The listing starts with its heading; the download's lines come before it.
        auto heading = std::find(lines.begin(), lines.end(), "Fartkameror");
        for (auto line = heading; line != lines.end(); ++line) countries_->addItem(Text(*line));
      });
}

std::optional<bool> DatabasesPage::ConfirmInstall(int32_t index, uint16_t reserve) {
  QString question =
      QStringLiteral("Installera %1 i enheten?\n\nDatabasen i enheten skrivs över")
          .arg(Text(unit_.DatabaseList[static_cast<std::size_t>(index)].Description));
  if (unit_.IsCam) question += QStringLiteral("; enhetens egna positioner behålls");
  if (reserve == 1) {
    question += QStringLiteral("; 1 tom plats för egna positioner reserveras");
  } else if (reserve > 1) {
    question += QStringLiteral("; %1 tomma platser för egna positioner reserveras").arg(reserve);
  }
  question += QStringLiteral(
      ".\n\nDra inte ur enheten och koppla inte från den förrän installationen är klar.");
  return WindowDialogs().confirm_write(this, question);
}

void DatabasesPage::Install() {
  const int32_t index = Chosen();
  if (index < 0 || index >= unit_.NumDB ||
      static_cast<std::size_t>(index) >= unit_.DatabaseList.size()) {
    return;
  }
  const uint16_t reserve = TakesReserve() ? static_cast<uint16_t>(reserve_->value()) : 0;
  const std::optional<bool> backup = ConfirmInstall(index, reserve);
  if (!backup || runner_.Busy()) return;
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
  auto areas = std::make_shared<Outcome>();
  auto capture = std::make_shared<MemoCapture>(d);
  outcome->unit = UnitKey(d);
  result_->clear();
  areas_->clear();
  runner_.Run(
      [&d, index, reserve, outcome, areas, backup_first = *backup] {
        d.ErrorString.clear();
        // The positions are read before the download: afterwards the device object's flash
        // map is the new image's, which the installation builds on.
        // "Avbryt" between the steps: nothing has been written to the unit yet.
        auto stopped = [&d, outcome] {
          if (d.Cancelled) outcome->text = kCancelledBefore;
          return d.Cancelled.load();
        };
        const host::PositionsBeforeInstall positions = host::ReadPositionsBeforeInstall(d, d.IsCam);
        const bool keep = host::KeepsPositions(positions);
        if (!host::InstallationGoesOn(positions)) {
          if (stopped()) return;
          outcome->text =
              QStringLiteral("Enhetens egna positioner kunde inte läsas; inget installerades.");
          outcome->error = d.ErrorString;
          return;
        }
        // A fresh list: an entry installed before keeps the room it reserved in its image.
        if (stopped()) return;
        if (!d.DownloadDatabaseList(false)) {
          if (stopped()) return;
          outcome->text = kNoList;
          outcome->error = d.ErrorString;
          return;
        }
        if (stopped()) return;
        if (index >= d.NumDB || !d.DownloadDatabase(index)) {
          if (stopped()) return;
          outcome->text = kNotDownloaded;
          outcome->error = d.ErrorString;
          return;
        }
        if (stopped()) return;
        const host::UnitWriteRequest request = host::DatabaseInstallRequest(d, index);
        const host::UnitWriteResult written =
            RunWindowWrite(d, request, backup_first, [&d, index, keep, reserve, outcome] {
              outcome->installing = true;
              outcome->sivrek = d.IsSivrek;
              return d.InstallDatabase(index, keep, reserve);
            });
        if (written.refused) {
          outcome->text = SwedishStoreText(*written.problem);
          return;
        }
        if (!written.written) {
          if (d.Cancelled) {
            // How far it came is told by the memo, read on the main thread.
            outcome->cancelled_installing = true;
            return;
          }
          outcome->text = QStringLiteral("Databasen kunde inte installeras.");
          outcome->error = d.ErrorString;
          outcome->reason_in_memo = outcome->error.empty();
          return;
        }
        outcome->ok = true;
        const DatabaseListStruct& installed = d.DatabaseList[static_cast<std::size_t>(index)];
        outcome->image_date = installed.FileDate;
        const QString description = Text(installed.Description);
        outcome->text = QStringLiteral("Databasen är installerad: ") + description;
        if (positions == host::PositionsBeforeInstall::kUnfitMemory) {
          outcome->text += QStringLiteral(
              ", inga egna positioner behölls (enhetens positionsminne passar inte enheten)");
        }
        if (keep) {
          outcome->text += d.NumPC == 1
                               ? QStringLiteral(", 1 egen position behölls")
                               : QStringLiteral(", %1 egna positioner behölls").arg(d.NumPC);
        }
        if (reserve > 0) {
          outcome->text += reserve == 1 ? QStringLiteral(", 1 plats reserverades")
                                        : QStringLiteral(", %1 platser reserverades").arg(reserve);
        }
        outcome->text += QStringLiteral(".");
        d.ErrorString.clear();
        areas->ok = d.VerifyInstalledMemoryAreas(false);
        areas->error = d.ErrorString;
      },
      [this, outcome, areas, capture] {
        ShowList();
        if (outcome->ok) image_date_ = outcome->image_date;
        ShowInstalledDate();
        const std::vector<std::string>& lines = capture->Lines();
        const bool programming =
            std::find(lines.begin(), lines.end(), kProgrammingLine) != lines.end();
        if (outcome->installing && !outcome->ok && programming) {
          interrupted_.insert(outcome->unit);
        }
        if (outcome->cancelled_installing) {
          result_->setText(CancelledInstallText(outcome->sivrek, programming));
          return;
        }
        const bool lost = runner_.UnitLostDuringOperation();
        if (outcome->installing && !outcome->ok && (programming || lost)) {
          result_->setText(FailedInstallText(outcome->sivrek, programming, lost, outcome->error));
          return;
        }
        if (!outcome->ok) {
          // Refusals of the installation are memo lines without an error text; the last one
          // says why.
          const std::string reason =
              outcome->reason_in_memo && !lines.empty() ? lines.back() : outcome->error;
          result_->setText(WithReason(outcome->text, reason));
          return;
        }
        interrupted_.erase(outcome->unit);
        result_->setText(outcome->text);
        areas_->setText(AreasText(*areas));
      },
      UnitAccess::kWrites);
}

void DatabasesPage::CheckAreas() {
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
  outcome->unit = UnitKey(d);
  areas_->clear();
  runner_.Run(
      [&d, outcome] {
        d.ErrorString.clear();
        outcome->ok = d.VerifyInstalledMemoryAreas(false);
        outcome->error = d.ErrorString;
      },
      [this, outcome] { areas_->setText(AreasText(*outcome)); });
}

QString DatabasesPage::AreasText(const Outcome& outcome) const {
  QString text = outcome.ok ? kAreasMatch : WithReason(kAreasDiffer, outcome.error);
  if (interrupted_.contains(outcome.unit)) text += kAreasAfterInterrupted;
  return text;
}

}  // namespace unit_window
