/*
 * Shows the personal positions held by a connected unit or by opened unit images, and exports them
 * to a KML file. Reading and exporting both go through the runner as a pair of functions: the
 * first works on the unit object and fills a shared Outcome, the second takes that Outcome to the
 * widgets. A read leaves its positions in the unit object, where both the table and the export
 * find them, so export is enabled only after a read has succeeded. Every change of unit or busy
 * state ends in UpdateActions, which decides the buttons.
 */
#include "positions_page.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <string>

#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "display_text.h"
#include "file_problem_text.h"
#include "host/positions_export.h"
#include "operation_runner.h"
#include "page_controls.h"
#include "unit_writes.h"

namespace unit_window {
namespace {

// What the work function hands to the function that shows the result; an export uses only `ok` and
// `error`.
struct Outcome {
  // False until the work says otherwise, so work that ends early counts as failed.
  bool ok = false;
  std::string error;
  // Read from a connected unit: whether its position memory was reset, and the reset's write.
  bool reset = false;
  // Can be set while `reset` is false: a refused reset is no successful read, but its problem is
  // still shown.
  std::optional<host::UnitWriteResult> reset_write;
};

// The coordinate as the journal writes positions; empty when it is no number.
QString Coordinate(const Pic32& value, QString (*text)(double)) {
  float number = 0;
  return TPathvaneSivrek::TryPic32ToFloat(value, number) ? text(number) : QString();
}

// Only exactly 1 takes the singular: 0 gives "0 egna positioner", 1 gives "1 egen position".
QString Plural(int32_t count, const char* one, const char* many) {
  return count == 1 ? QStringLiteral("1 ") + QString::fromUtf8(one)
                    : QString::number(count) + QStringLiteral(" ") + QString::fromUtf8(many);
}

}  // namespace

PositionsPage::PositionsPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : UnitPage(unit, runner, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  read_ = MakeButton(QStringLiteral("&Läs egna positioner"), this);
  export_ = MakeButton(QStringLiteral("&Exportera till KML…"), this);
  buttons->addWidget(read_);
  buttons->addWidget(export_);
  buttons->addStretch();
  layout->addLayout(buttons);

  // The six columns are also fixed by the cells and the loop in ShowPositions; the three must
  // agree in number and order.
  table_ = new QTableWidget(0, 6, this);
  NameControl(table_, QStringLiteral("Positioner"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Latitud"),
                                     QStringLiteral("Longitud"), QStringLiteral("Hastighet"),
                                     QStringLiteral("Riktning"), QStringLiteral("Land")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  // The row height follows the font, so that larger text is not cut off.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_, 1);

  auto* form = new QFormLayout;
  counts_ = AddValueRow(form, QStringLiteral("Antal"), this);
  result_ = AddValueRow(form, QStringLiteral("Positionsbesked"), this);
  layout->addLayout(form);

  connect(read_, &QPushButton::clicked, this, &PositionsPage::ReadPositions);
  connect(export_, &QPushButton::clicked, this, &PositionsPage::ExportKml);
  // Gives the buttons their first state, for a unit that may already be connected when the page is
  // made.
  UnitChanged();
}

QString PositionsPage::Title() const {
  return QStringLiteral("Egna positioner");
}

bool PositionsPage::Applies() const {
  // Personal positions lie among the speed cameras: a Sivrek unit without the camera function
  // has none.
  const bool present = unit_.IsConnected || runner_.Images() != nullptr;
  return present && (unit_.IsSivrek || unit_.IsPathvane) && unit_.IsCam;
}

void PositionsPage::UnitChanged() {
  // When the unit goes away, the positions already read stay on screen; they are cleared once
  // another unit or image is there to read.
  if (unit_.IsConnected || runner_.Images() != nullptr) {
    table_->setRowCount(0);
    counts_->clear();
    result_->clear();
    read_done_ = false;
  }
  // Outside the condition, because a disconnect must also disable the buttons: Applies is false
  // then, even though `read_done_` may still be true.
  UpdateActions();
}

void PositionsPage::SetBusy(bool busy) {
  busy_ = busy;
  UpdateActions();
}

void PositionsPage::UpdateActions() {
  const bool ready = !busy_ && Applies();
  read_->setEnabled(ready);
  export_->setEnabled(ready && read_done_);
}

void PositionsPage::ShowPositions() {
  table_->setRowCount(0);
  // The count and the list are separate members of the unit object, so the smaller one bounds the
  // loop and no index passes the end of the list.
  const int32_t count =
      std::min<int32_t>(unit_.NumPC, static_cast<int32_t>(unit_.PersonalCamList.size()));
  table_->setRowCount(count);
  for (int32_t i = 0; i < count; ++i) {
    const FileRecord& record = unit_.PersonalCamList[static_cast<std::size_t>(i)];
    const QString cells[] = {
        QString::number(i + 1),
        Coordinate(record.Latitude, LatitudeText),
        Coordinate(record.Longitude, LongitudeText),
        SpeedText(record.SpeedLimit.Value()),
        QString::fromStdString(TPathvaneSivrek::BearingBitsToName(record.Bearing)),
        CountryName(host::CountryText(record))};
    for (int column = 0; column < 6; ++column) {
      // The table takes ownership of each item and deletes it when the rows are cleared.
      table_->setItem(i, column, new QTableWidgetItem(cells[column]));
    }
  }
  table_->resizeColumnsToContents();
  // Three counts in one line: 3 read, 1 left out and 5000 in all give "3 egna positioner, 1
  // utelämnad för felaktiga koordinater, 5000 positioner i enhetens minne".
  counts_->setText(Plural(unit_.NumPC, "egen position", "egna positioner") + QStringLiteral(", ") +
                   Plural(unit_.NumBadPC, "utelämnad", "utelämnade") +
                   QStringLiteral(" för felaktiga koordinater, ") +
                   Plural(unit_.NumCam, "position", "positioner") +
                   QStringLiteral(" i enhetens minne"));
}

void PositionsPage::ReadPositions() {
  TPathvaneSivrek& d = unit_;
  // An opened unit: its images (a Pathvane image is never probed or rewritten).
  const UnitImages* images = runner_.Images();
  // Shared by both functions below, which hold it by value, so it lives as long as the runner
  // keeps either of them.
  auto outcome = std::make_shared<Outcome>();
  result_->clear();
  // Read from a connected Pathvane, a position memory that does not fit the unit is reset
  // (behind a backup): a write.
  const UnitAccess access =
      images == nullptr && d.IsPathvane ? UnitAccess::kWrites : UnitAccess::kReads;
  // The access must match what the work may do: an opened image or a unit that is not a Pathvane
  // is only read.
  runner_.Run(
      [&d, images, outcome] {
        // Cleared first, so that an error left by earlier work is not reported as the reason of
        // this read.
        d.ErrorString.clear();
        if (images != nullptr) {
          outcome->ok = d.GetPersonalCams(1, images->flash, images->eeprom);
        } else {
          const host::UnitPositionsRead read =
              host::ReadUnitPositions(d, WindowWriteSettings(d, true));
          outcome->reset = read.result == host::UnitPositionsRead::Result::kReset;
          // A reset memory counts as read: it is empty, but the page then shows a valid state and
          // not an error.
          outcome->ok = read.result == host::UnitPositionsRead::Result::kRead || outcome->reset;
          outcome->reset_write = read.reset;
        }
        outcome->error = d.ErrorString;
      },
      [this, outcome] {
        read_done_ = outcome->ok;
        // Runs after a failed read too, so the table and the counts follow what the unit object
        // holds now.
        ShowPositions();
        if (outcome->reset) {
          // A kReset result must carry its write, since the backup line is made from it.
          result_->setText(QStringLiteral("Enhetens positionsminne passade inte enheten och "
                                          "tömdes. ") +
                           BackupLine(*outcome->reset_write));
        }
        if (outcome->ok) return;
        // The refusal's own text explains why nothing was reset, so the general sentence below is
        // skipped.
        if (outcome->reset_write && outcome->reset_write->refused) {
          result_->setText(SwedishStoreText(*outcome->reset_write->problem));
          UpdateActions();
          return;
        }
        QString text = unit_.IsPathvane ? QStringLiteral(
                                              "Enhetens positionsminne passar inte enheten; inga "
                                              "positioner lästes.")
                                        : QStringLiteral("De egna positionerna kunde inte läsas.");
        if (!outcome->error.empty()) {
          text +=
              QStringLiteral(" (") + QString::fromStdString(outcome->error) + QStringLiteral(")");
        }
        result_->setText(text);
        UpdateActions();
      },
      access);
}

QString PositionsPage::AskFile() {
  QString file = WindowDialogs().save_file(this, QString::fromUtf8(kExportTitle),
                                           QStringLiteral("KML-filer (*.kml)"));
  // A name without a suffix gets one: "resa" becomes "resa.kml", while "resa.v2" is kept as typed.
  // A cancelled dialog stays empty, which ExportKml takes as no export.
  if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".kml");
  return file;
}

void PositionsPage::ExportKml() {
  const QString file = AskFile();
  // Busy is asked after the dialog, as other work may have started while it was open.
  if (file.isEmpty() || runner_.Busy()) return;
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
  const std::string path = file.toStdString();
  result_->clear();
  runner_.Run(
      [&d, outcome, path] {
        // Writes the positions from the unit object's last read; the unit is not read again here.
        const host::ExportResult written = host::WritePositionsKml(d, path);
        outcome->ok = written.ok;
        // Translated inside the work function, so only finished text is passed on; without a
        // problem the page falls back to naming the file.
        if (written.problem) outcome->error = SwedishFileText(*written.problem);
      },
      [this, outcome, file] {
        if (outcome->ok) {
          result_->setText(QStringLiteral("Exporterat till ") + file);
          return;
        }
        // The reason names the file.
        result_->setText(outcome->error.empty() ? QStringLiteral("Kunde inte skriva ") + file
                                                : QString::fromStdString(outcome->error));
      });
}

}  // namespace unit_window
