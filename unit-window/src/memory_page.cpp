#include "memory_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "memo_capture.h"
#include "operation_runner.h"
#include "page_controls.h"
#include "platform/qt_string_list.h"

namespace unit_window {
namespace {

QString Hex(uint32_t address) {
  return QStringLiteral("0x") + QString::number(address, 16).toUpper().rightJustified(6, u'0');
}

QString WithReason(const QString& text, const std::string& reason) {
  return reason.empty() ? text : text + QStringLiteral(": ") + QString::fromStdString(reason);
}

struct MapOutcome {
  bool ok = false;
  std::string error;
};

struct CheckOutcome {
  bool read = true;  // the unit's flash could be read
  bool ok = false;
  std::string error;
};

}  // namespace

MemoryPage::MemoryPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : UnitPage(unit, runner, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* actions = new QHBoxLayout;
  read_map_ = MakeButton(QStringLiteral("&Läs flashkartan"), this);
  check_ = MakeButton(QStringLiteral("Kontrollera &flashinnehållet"), this);
  actions->addWidget(read_map_);
  actions->addWidget(check_);
  actions->addStretch();
  layout->addLayout(actions);

  auto* form = new QFormLayout;
  map_result_ = AddValueRow(form, QStringLiteral("Flashkarta"), this);
  records_ = AddValueRow(form, QStringLiteral("Antal områden"), this);
  first_free_ = AddValueRow(form, QStringLiteral("Första lediga adress"), this);
  free_ = AddValueRow(form, QStringLiteral("Ledigt minne"), this);
  check_result_ = AddValueRow(form, QStringLiteral("Kontroll"), this);
  layout->addLayout(form);

  auto* split = new QSplitter(Qt::Horizontal, this);
  areas_ = new QTableWidget(0, 5, split);
  NameControl(areas_, QStringLiteral("Områden"));
  areas_->setHorizontalHeaderLabels({QStringLiteral("Typ"), QStringLiteral("Start"),
                                     QStringLiteral("Slut"), QStringLiteral("Poster"),
                                     QStringLiteral("Index")});
  areas_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  areas_->verticalHeader()->setVisible(false);
  areas_->horizontalHeader()->setStretchLastSection(true);
  lines_ = new QListWidget(split);
  NameControl(lines_, QStringLiteral("Flashkartans rader"));
  check_status_ = new platform::QtStringList(split);
  NameControl(check_status_, QStringLiteral("Kontrollens status"));
  split->addWidget(areas_);
  split->addWidget(lines_);
  split->addWidget(check_status_);
  layout->addWidget(split, 1);

  connect(read_map_, &QPushButton::clicked, this, &MemoryPage::ReadMap);
  connect(check_, &QPushButton::clicked, this, &MemoryPage::CheckContent);
  UpdateActions();
}

QString MemoryPage::Title() const {
  return QStringLiteral("Minne");
}

bool MemoryPage::Applies() const {
  // Only Sivrek units keep an index of their flash areas.
  return unit_.IsSivrek && (unit_.IsConnected || runner_.Images() != nullptr);
}

void MemoryPage::UnitChanged() {
  Clear();
  UpdateActions();
}

void MemoryPage::SetBusy(bool busy) {
  busy_ = busy;
  UpdateActions();
}

void MemoryPage::UpdateActions() {
  const bool ready = !busy_ && Applies();
  read_map_->setEnabled(ready);
  check_->setEnabled(ready);
}

void MemoryPage::Clear() {
  map_result_->clear();
  records_->clear();
  first_free_->clear();
  free_->clear();
  check_result_->clear();
  areas_->setRowCount(0);
  lines_->clear();
  check_status_->clear();
}

void MemoryPage::ReadMap() {
  if (!Applies()) return;
  const UnitImages* images = runner_.Images();
  Clear();
  // The listing the device object writes is shown beside the table (and still in the memo).
  auto capture = std::make_shared<MemoCapture>(unit_);
  auto outcome = std::make_shared<MapOutcome>();
  TPathvaneSivrek& d = unit_;
  const bool started = runner_.Run(
      [&d, images, outcome] {
        d.ErrorString.clear();
        const std::vector<uint8_t> none;
        outcome->ok = images != nullptr ? d.LoadSivrekFlashMap(1, images->flash, true)
                                        : d.LoadSivrekFlashMap(0, none, true);
        outcome->error = d.ErrorString;
      },
      [this, capture, outcome]() mutable {
        for (const std::string& line : capture->Lines()) {
          lines_->addItem(QString::fromStdString(line));
        }
        capture.reset();
        ShowMap(outcome->ok, QString::fromStdString(outcome->error));
      });
  if (!started) capture.reset();
}

void MemoryPage::ShowMap(bool ok, const QString& error) {
  if (!ok) {
    map_result_->setText(error.isEmpty() ? QStringLiteral("Flashkartan är inte giltig.")
                                         : QStringLiteral("Flashkartan är inte giltig: ") + error);
    return;
  }
  map_result_->setText(QStringLiteral("Flashkartan är giltig."));
  records_->setText(QString::number(unit_.SivrekFlashRecords));
  first_free_->setText(Hex(unit_.SivrekFlashFirstFree));
  free_->setText(QStringLiteral("%1 byte").arg(unit_.SivrekFlashFreeMemory));
  areas_->setRowCount(static_cast<int>(unit_.SivrekFlashRecords));
  for (std::size_t i = 0; i < unit_.SivrekFlashRecords; ++i) {
    const FlashMapEntry& entry = unit_.SivrekFlashMap[i];
    const QStringList cells = {QString::number(entry.AreaType), Hex(entry.MapData.Start),
                               Hex(entry.MapData.Stop), QString::number(entry.MapData.Records),
                               QString::number(entry.MapData.Index)};
    for (int column = 0; column < cells.size(); ++column) {
      areas_->setItem(static_cast<int>(i), column, new QTableWidgetItem(cells[column]));
    }
  }
  areas_->resizeColumnsToContents();
}

void MemoryPage::CheckContent() {
  if (!Applies()) return;
  const UnitImages* images = runner_.Images();
  check_result_->clear();
  check_status_->clear();
  // The check's status lines go to this page's list while it runs.
  platform::StringList* previous = unit_.Status;
  unit_.Status = check_status_;
  auto outcome = std::make_shared<CheckOutcome>();
  TPathvaneSivrek& d = unit_;
  const bool started = runner_.Run(
      [&d, images, outcome] {
        d.Error = 0;
        d.ErrorString.clear();
        if (images != nullptr) {
          outcome->ok = d.CheckFlash(images->flash, false);
        } else {
          // A connected unit's flash is read whole, then checked as an image is.
          std::vector<uint8_t> flash(static_cast<std::size_t>(d.flashsize));
          outcome->read = d.ReadFlash(0, static_cast<uint32_t>(flash.size()), flash.data());
          outcome->ok = outcome->read && !d.Cancelled && d.CheckFlash(flash, false);
        }
        outcome->error = d.ErrorString;
      },
      [this, previous, outcome] {
        unit_.Status = previous;
        if (!outcome->read || unit_.Cancelled) {
          check_result_->setText(
              WithReason(QStringLiteral("Enhetens flashminne kunde inte läsas"), outcome->error));
          return;
        }
        check_result_->setText(
            outcome->ok ? QStringLiteral("Flashinnehållet klarade kontrollen.")
                        : WithReason(QStringLiteral("Flashinnehållet klarade inte kontrollen"),
                                     outcome->error));
      });
  if (!started) unit_.Status = previous;
}

}  // namespace unit_window
