#include "firmware_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstdint>
#include <memory>
#include <string>

#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "lost_unit_text.h"
#include "operation_runner.h"
#include "page_controls.h"
#include "unit_writes.h"

namespace unit_window {
namespace {

QString WithReason(const QString& text, const std::string& reason) {
  return reason.empty()
             ? text
             : text + QStringLiteral(" (") + QString::fromStdString(reason) + QStringLiteral(")");
}

QString CheckText(int32_t result) {
  switch (result) {
    case 1:
      return QStringLiteral("Enhetens programvara är godkänd.");
    case 0:
      return QStringLiteral("Enhetens programvara är inte godkänd: installera en ny nedan.");
    case -1:
      return QStringLiteral("Bara Sivrek-enheter kontrolleras.");
    case -2:
      return QStringLiteral("Ingen förbindelse med servern.");
    default:
      return QStringLiteral("Servern kunde inte tillfrågas.");
  }
}

struct Outcome {
  bool ok = false;
  int32_t result = 0;
  std::string error;
  int32_t code = 0;  // Error
  bool cancelled = false;
  bool sivrek = false;
  QString refusal;  // the store refused the backup: nothing was written
};

}  // namespace

FirmwarePage::FirmwarePage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : UnitPage(unit, runner, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* check_row = new QHBoxLayout;
  check_ = MakeButton(QStringLiteral("Kontrollera &programvaran"), this);
  check_row->addWidget(check_);
  check_row->addStretch();
  layout->addLayout(check_row);
  auto* check_form = new QFormLayout;
  check_result_ = AddValueRow(check_form, QStringLiteral("Programvarukontroll"), this);
  layout->addLayout(check_form);

  auto* list_row = new QHBoxLayout;
  download_ = MakeButton(QStringLiteral("&Hämta programvarulistan"), this);
  list_row->addWidget(download_);
  list_row->addStretch();
  layout->addLayout(list_row);
  list_ = new QListWidget(this);
  NameControl(list_, QStringLiteral("Programvaror"));
  auto* list_caption = new QLabel(QStringLiteral("Programvara för enheten:"), this);
  list_caption->setBuddy(list_);
  layout->addWidget(list_caption);
  layout->addWidget(list_, 1);

  auto* install_row = new QHBoxLayout;
  install_ = MakeButton(QStringLiteral("&Installera"), this);
  install_row->addWidget(install_);
  install_row->addStretch();
  layout->addLayout(install_row);
  auto* form = new QFormLayout;
  result_ = AddValueRow(form, QStringLiteral("Installation"), this);
  layout->addLayout(form);

  connect(check_, &QPushButton::clicked, this, &FirmwarePage::CheckFirmware);
  connect(download_, &QPushButton::clicked, this, &FirmwarePage::DownloadList);
  connect(install_, &QPushButton::clicked, this, &FirmwarePage::Install);
  connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
  UnitChanged();
}

QString FirmwarePage::Title() const {
  return QStringLiteral("Programvara");
}

bool FirmwarePage::Applies() const {
  return unit_.IsConnected && unit_.IsFirmwareUpdateable;
}

void FirmwarePage::UnitChanged() {
  // A unit that went away leaves the last result readable (why an installation failed).
  if (unit_.IsConnected) {
    list_->clear();
    result_->clear();
    check_result_->setText(Applies() && !unit_.IsSivrek
                               ? QStringLiteral("Bara Sivrek-enheter kontrolleras.")
                               : QString());
  }
  UpdateActions();
}

void FirmwarePage::SetBusy(bool busy) {
  busy_ = busy;
  UpdateActions();
}

void FirmwarePage::UpdateActions() {
  const bool ready = !busy_ && Applies();
  // The maker's service judges only Sivrek firmware.
  check_->setEnabled(ready && unit_.IsSivrek);
  download_->setEnabled(ready);
  install_->setEnabled(ready && list_->currentRow() >= 0);
}

void FirmwarePage::ShowList() {
  list_->clear();
  for (int32_t i = 0; i < unit_.NumFW && static_cast<std::size_t>(i) < unit_.FirmwareList.size();
       ++i) {
    const FirmwareListStruct& entry = unit_.FirmwareList[static_cast<std::size_t>(i)];
    QString line = QString::fromStdString(entry.Description) + QStringLiteral("  (") +
                   QString::fromStdString(entry.Filename) + QStringLiteral(")");
    if (entry.personal) line += QStringLiteral("  gjord för denna enhet");
    list_->addItem(line);
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
}

void FirmwarePage::CheckFirmware() {
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
  check_result_->clear();
  runner_.Run([&d, outcome] { outcome->result = d.CheckSivrekFirmwareVersion(); },
              [this, outcome] { check_result_->setText(CheckText(outcome->result)); });
}

void FirmwarePage::DownloadList() {
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
  result_->clear();
  runner_.Run(
      [&d, outcome] {
        d.ErrorString.clear();
        outcome->ok = d.DownloadFirmwareList();
        outcome->error = d.ErrorString;
        outcome->cancelled = !outcome->ok && d.Cancelled;
      },
      [this, outcome] {
        ShowList();
        if (outcome->cancelled) {
          result_->setText(
              QStringLiteral("Hämtningen avbröts; ingen programvara hämtades och enheten är "
                             "orörd."));
        } else if (!outcome->ok) {
          result_->setText(WithReason(
              QStringLiteral("Ingen programvarulista kunde hämtas för enheten."), outcome->error));
        } else if (unit_.NumFW == 0) {
          result_->setText(QStringLiteral("Servern erbjuder ingen programvara för enheten."));
        }
      });
}

std::optional<bool> FirmwarePage::Confirm(const QString& description) {
  return WindowDialogs().confirm_write(
      this, QStringLiteral("Installera %1 i enheten?\n\nDra inte ur enheten och koppla inte från "
                           "den förrän installationen är klar. Enheten startar om under "
                           "installationen.")
                .arg(description));
}

void FirmwarePage::Install() {
  const int32_t index = list_->currentRow();
  if (index < 0 || index >= unit_.NumFW) return;
  const QString description =
      QString::fromStdString(unit_.FirmwareList[static_cast<std::size_t>(index)].Description);
  const std::optional<bool> backup = Confirm(description);
  if (!backup || runner_.Busy()) return;
  TPathvaneSivrek& d = unit_;
  auto outcome = std::make_shared<Outcome>();
  result_->clear();
  runner_.Run(
      [&d, index, outcome, backup_first = *backup] {
        const host::UnitWriteRequest request = host::FirmwareInstallRequest(d, index);
        const host::UnitWriteResult written = RunWindowWrite(d, request, backup_first, [&d, index] {
          d.Error = 0;
          return d.InstallFirmware(index);
        });
        if (written.refused) {
          outcome->refusal = SwedishStoreText(*written.problem);
          return;
        }
        outcome->ok = written.written;
        outcome->error = written.ErrorString;
        outcome->code = written.Error;
        outcome->sivrek = d.IsSivrek;
        // Cancelled while the unit was still connected: it never restarted.
        outcome->cancelled = d.Cancelled && d.IsConnected;
      },
      [this, outcome, description] {
        if (!outcome->refusal.isEmpty()) {
          result_->setText(outcome->refusal);
          return;
        }
        if (!outcome->ok && outcome->cancelled) {
          // Stopped before the restart: the library has written the flash back.
          result_->setText(
              QStringLiteral("Installationen avbröts; enheten har kvar sin gamla programvara."));
          return;
        }
        if (!outcome->ok && outcome->code == TPathvaneSivrek::kErrorFlashNotRestored) {
          result_->setText(QStringLiteral("Installationen blev inte klar: ") +
                           FlashNotRestoredText(outcome->sivrek));
          return;
        }
        if (!outcome->ok && runner_.UnitLostDuringOperation()) {
          result_->setText(WithReason(
              QStringLiteral("Enheten försvann under installationen; dess programvara kan vara "
                             "ofullständig. Anslut enheten och installera programvaran igen."),
              outcome->error));
          return;
        }
        if (!outcome->ok) {
          result_->setText(
              WithReason(QStringLiteral("Programvaran kunde inte installeras."), outcome->error));
          return;
        }
        result_->setText(
            QStringLiteral("%1 är installerad; enheten har startat om.").arg(description));
        emit UnitRestarted();
      },
      UnitAccess::kWrites);
}

}  // namespace unit_window
