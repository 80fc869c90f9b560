#include "backups_page.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <optional>

#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "display_text.h"
#include "host/unit_records.h"
#include "host/unit_write.h"
#include "operation_runner.h"
#include "page_controls.h"
#include "store_texts.h"
#include "unit_writes.h"

namespace unit_window {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A time from the unit's store, in local time as the rest of the window shows times.
QString StoreTimeText(const std::string& text) {
  const std::optional<TDateTime> local = host::StoreTimeAsLocal(text);
  return local ? MinuteText(*local) : Q(text);
}

QTableWidget* MakeTable(const QString& name, const QStringList& headers, QWidget* parent) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  NameControl(table, name);
  table->setHorizontalHeaderLabels(headers);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->setVisible(false);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

void SetRow(QTableWidget* table, int row, const QStringList& cells) {
  for (int column = 0; column < cells.size(); ++column) {
    table->setItem(row, column, new QTableWidgetItem(cells[column]));
  }
}

bool WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const auto size = static_cast<qint64>(bytes.size());
  return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
}

}  // namespace

BackupsPage::BackupsPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : UnitPage(unit, runner, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  unit_key_ = AddValueRow(form, QStringLiteral("Enhetens arkiv"), this);
  layout->addLayout(form);

  backups_ = MakeTable(QStringLiteral("Säkerhetskopior"),
                       {QStringLiteral("Id"), QStringLiteral("Före"), QStringLiteral("Innehåll"),
                        QStringLiteral("Byte"), QStringLiteral("Programvara")},
                       this);
  layout->addWidget(backups_, 2);
  auto* row = new QHBoxLayout;
  restore_ = MakeButton(QStringLiteral("Åte&rställ säkerhetskopian…"), this);
  row->addWidget(restore_);
  row->addStretch();
  layout->addLayout(row);
  auto* result_form = new QFormLayout;
  result_ = AddValueRow(result_form, QStringLiteral("Återställning"), this);
  layout->addLayout(result_form);

  history_ = new QListWidget(this);
  NameControl(history_, QStringLiteral("Historik"));
  layout->addWidget(new QLabel(QStringLiteral("Historik:"), this));
  layout->addWidget(history_, 1);

  known_ =
      MakeTable(QStringLiteral("Tidigare enheter"),
                {QStringLiteral("Enhet"), QStringLiteral("Namn"), QStringLiteral("Senast ansluten"),
                 QStringLiteral("Körjournal"), QStringLiteral("Säkerhetskopia")},
                this);
  layout->addWidget(known_, 2);
  auto* known_row = new QHBoxLayout;
  open_latest_ = MakeButton(QStringLiteral("Öppna &senaste säkerhetskopian"), this);
  known_row->addWidget(open_latest_);
  known_row->addStretch();
  layout->addLayout(known_row);

  connect(restore_, &QPushButton::clicked, this, &BackupsPage::Restore);
  connect(open_latest_, &QPushButton::clicked, this, &BackupsPage::OpenLatest);
  connect(backups_, &QTableWidget::itemSelectionChanged, this, &BackupsPage::UpdateActions);
  connect(known_, &QTableWidget::itemSelectionChanged, this, &BackupsPage::UpdateActions);
  UnitChanged();
}

QString BackupsPage::Title() const {
  return QStringLiteral("Säkerhetskopior");
}

bool BackupsPage::Applies() const {
  return unit_.IsConnected && (unit_.IsSivrek || unit_.IsPathvane);
}

void BackupsPage::UnitChanged() {
  const std::optional<host::UnitIdentity> identity =
      Applies() ? host::HeldIdentity(unit_) : std::nullopt;
  key_ = identity ? identity->key : std::string();
  result_->clear();
  ShowStore();
  ShowKnownUnits();
}

void BackupsPage::ShowStore() {
  listed_.clear();
  backups_->setRowCount(0);
  history_->clear();
  const bool connected = !key_.empty();
  backups_->setVisible(connected);
  restore_->setVisible(connected);
  history_->setVisible(connected);
  if (!connected) {
    unit_key_->setText(
        QStringLiteral("Ingen enhet ansluten; enheter som anslutits tidigare "
                       "visas nedan."));
    UpdateActions();
    return;
  }
  unit_key_->setText(Q(host::UnitFolder(WindowDataDirectory(), key_)));
  listed_ = host::ListBackups(WindowDataDirectory(), key_);
  backups_->setRowCount(static_cast<int>(listed_.size()));
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    const host::BackupSummary& b = listed_[i];
    QStringList contents;
    for (const std::string& item : b.contents) contents << Q(item);
    SetRow(backups_, static_cast<int>(i),
           b.readable
               ? QStringList{Q(b.id), Q(b.operation), contents.join(QStringLiteral(", ")),
                             QString::number(b.size),
                             Q(b.firmware) + (b.kept ? QStringLiteral(" (sparas)") : QString())}
               : QStringList{Q(b.id), QStringLiteral("skadad: manifest.json saknas eller "
                                                     "kan inte läsas")});
  }
  const host::History history = host::ReadHistory(WindowDataDirectory(), key_);
  for (const nlohmann::ordered_json& entry : history.entries) history_->addItem(HistoryText(entry));
  for (int line : history.skipped_lines) {
    history_->addItem(QStringLiteral("Rad %1 i historiken är skadad och hoppades över.").arg(line));
  }
  UpdateActions();
}

void BackupsPage::ShowKnownUnits() {
  const bool connected = !key_.empty();
  known_->setVisible(!connected);
  open_latest_->setVisible(!connected);
  known_->setRowCount(0);
  known_units_.clear();
  if (connected) {
    UpdateActions();
    return;
  }
  known_units_ = host::ListKnownUnits(WindowDataDirectory());
  known_->setRowCount(static_cast<int>(known_units_.size()));
  for (std::size_t i = 0; i < known_units_.size(); ++i) {
    const host::KnownUnit& u = known_units_[i];
    SetRow(known_, static_cast<int>(i),
           {Q(u.key), Q(u.record.value("name", "")), StoreTimeText(u.last_seen),
            u.last_journal.empty() ? QStringLiteral("–") : StoreTimeText(u.last_journal),
            u.latest_backup.empty() ? QStringLiteral("ingen") : Q(u.latest_backup)});
  }
  UpdateActions();
}

void BackupsPage::SetBusy(bool busy) {
  busy_ = busy;
  // A write of another page has just kept a backup and a history line.
  if (!busy && !key_.empty()) {
    const QString result = result_->text();
    ShowStore();
    result_->setText(result);
    return;
  }
  UpdateActions();
}

void BackupsPage::UpdateActions() {
  const int row = backups_->currentRow();
  const bool chosen = row >= 0 && static_cast<std::size_t>(row) < listed_.size() &&
                      listed_[static_cast<std::size_t>(row)].readable;
  restore_->setEnabled(!busy_ && !key_.empty() && chosen &&
                       backups_->selectionModel()->hasSelection());
  const int known = known_->currentRow();
  open_latest_->setEnabled(!busy_ && key_.empty() && known >= 0 &&
                           static_cast<std::size_t>(known) < known_units_.size() &&
                           !known_units_[static_cast<std::size_t>(known)].latest_images.empty());
}

void BackupsPage::Restore() {
  const int row = backups_->currentRow();
  if (busy_ || row < 0 || static_cast<std::size_t>(row) >= listed_.size()) return;
  const host::BackupSummary chosen = listed_[static_cast<std::size_t>(row)];
  const std::optional<bool> backup = WindowDialogs().confirm_write(
      this, QStringLiteral("Skriv tillbaka säkerhetskopian %1 (tagen före %2) till enheten?\n\n"
                           "Det som enheten har nu i de delarna skrivs över. Dra inte ur "
                           "enheten förrän återställningen är klar.")
                .arg(Q(chosen.id), Q(chosen.operation)));
  if (!backup || runner_.Busy()) return;
  auto outcome = std::make_shared<host::UnitWriteResult>();
  TPathvaneSivrek& d = unit_;
  const std::string id = chosen.id;
  result_->clear();
  runner_.Run(
      [&d, outcome, id, backup_first = *backup] {
        *outcome = host::RestoreBackup(WindowDataDirectory(), d, id, backup_first,
                                       "TripbookUnit " TBF_VERSION);
      },
      [this, outcome, id] {
        QString text;
        if (outcome->refused) {
          text = SwedishStoreText(*outcome->problem);
        } else if (!outcome->written) {
          text = QStringLiteral("Säkerhetskopian %1 kunde inte skrivas tillbaka").arg(Q(id));
          if (!outcome->ErrorString.empty()) text += QStringLiteral(": ") + Q(outcome->ErrorString);
          text += QStringLiteral(".");
        } else {
          text = QStringLiteral("Säkerhetskopian %1 är tillbakaskriven och kontrollerad. ")
                     .arg(Q(id)) +
                 BackupLine(*outcome);
        }
        ShowStore();
        result_->setText(text);
        unit_.ShowMemo(text.toStdString());
      },
      UnitAccess::kWrites);
}

void BackupsPage::OpenLatest() {
  const int row = known_->currentRow();
  if (busy_ || row < 0 || static_cast<std::size_t>(row) >= known_units_.size()) return;
  const host::KnownUnit& known = known_units_[static_cast<std::size_t>(row)];
  try {
    const host::BackupImages images =
        host::ReadBackupImages(WindowDataDirectory(), known.key, known.latest_images);
    images_ = std::make_unique<QTemporaryDir>();
    host::OfflineUnitOptions options = host::BackupUnitOptions(images.manifest);
    options.flash_file = images_->filePath(QStringLiteral("flash.bin")).toStdString();
    if (!WriteFile(QString::fromStdString(options.flash_file), images.flash)) {
      result_->setText(QStringLiteral("Avbilden kunde inte sparas för att öppnas."));
      return;
    }
    if (!images.eeprom.empty()) {
      options.eeprom_file = images_->filePath(QStringLiteral("eeprom.bin")).toStdString();
      if (!WriteFile(QString::fromStdString(options.eeprom_file), images.eeprom)) {
        result_->setText(QStringLiteral("Avbilden kunde inte sparas för att öppnas."));
        return;
      }
    }
    emit OpenImagesRequested(options);
  } catch (const host::StoreFailure& failure) {
    result_->setText(SwedishStoreText(failure.Problem()));
  }
}

}  // namespace unit_window
