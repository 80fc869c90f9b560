#include "journal_page.h"

#include <QVBoxLayout>

#include "device/pathvane_sivrek.h"
#include "operation_runner.h"

namespace unit_window {

JournalPage::JournalPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : UnitPage(unit, runner, parent) {
  auto* layout = new QVBoxLayout(this);
  download_ = new QPushButton(QStringLiteral("Hämta körjournal"), this);
  download_->setObjectName(download_->text());
  layout->addWidget(download_);
  layout->addStretch();
}

QString JournalPage::Title() const {
  return QStringLiteral("Körjournal");
}

bool JournalPage::Applies() const {
  return unit_.IsTripbook;
}

void JournalPage::UnitChanged() {}

void JournalPage::SetBusy(bool busy) {
  download_->setEnabled(!busy);
}

}  // namespace unit_window
