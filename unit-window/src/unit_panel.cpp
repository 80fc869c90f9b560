#include "unit_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "device/pathvane_sivrek.h"
#include "display_text.h"
#include "page_controls.h"

namespace unit_window {
namespace {

QString FromLibrary(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

UnitPanel::UnitPanel(QWidget* parent) : QGroupBox(QStringLiteral("Ansluten enhet"), parent) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  state_ = MakeValueLabel(QStringLiteral("Anslutning"), this);
  state_->setWordWrap(true);
  top->addWidget(state_, 1);
  open_image_ = MakeButton(QStringLiteral("&Öppna avbild…"), this);
  disconnect_ = MakeButton(QStringLiteral("&Koppla från"), this);
  connect_ = MakeButton(QStringLiteral("&Anslut"), this);
  top->addWidget(connect_);
  top->addWidget(open_image_);
  top->addWidget(disconnect_);
  layout->addLayout(top);

  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  const auto place = [this, grid](const QString& caption, int row, int column) {
    QLabel* value = AddField(caption);
    grid->addWidget(MakeCaption(caption, value, this), row, column * 2);
    grid->addWidget(value, row, column * 2 + 1);
    return value;
  };
  name_ = place(QStringLiteral("Namn"), 0, 0);
  version_ = place(QStringLiteral("Version"), 1, 0);
  memory_ = place(QStringLiteral("Minne"), 2, 0);
  serial_ = place(QStringLiteral("Serienummer"), 0, 1);
  options_ = place(QStringLiteral("Tillval"), 1, 1);
  latest_ = place(QStringLiteral("Senaste körjournal"), 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 2);
  ShowNone();
}

QLabel* UnitPanel::AddField(const QString& caption) {
  QLabel* value = MakeValueLabel(caption, this);
  fields_.push_back(value);
  return value;
}

void UnitPanel::ShowUnit(const TPathvaneSivrek& unit, uint64_t serial, bool offline) {
  const QString port = FromLibrary(unit.Portname);
  state_->setText(offline ? QStringLiteral("Avbild öppnad (ingen enhet ansluten)")
                          : QStringLiteral("Ansluten på %1").arg(port));
  name_->setText(FromLibrary(unit.UnitNameString));
  version_->setText(FromLibrary(unit.UnitVersionString));
  memory_->setText(MemoryText(unit));
  serial_->setText(offline ? QStringLiteral("–") : QString::number(serial));
  options_->setText(OptionsText(unit));
  shows_latest_ = unit.IsTripbook && !offline;
  latest_->setText(shows_latest_ ? LatestJournalText(unit) : QStringLiteral("–"));
}

void UnitPanel::ShowLatestJournal(const TPathvaneSivrek& unit) {
  if (shows_latest_) latest_->setText(LatestJournalText(unit));
}

void UnitPanel::ShowNone(const QString& problem) {
  state_->setText(problem.isEmpty() ? QString::fromUtf8(kNoUnitText) : problem);
  shows_latest_ = false;
  for (QLabel* field : fields_) field->clear();
}

}  // namespace unit_window
