#include "unit_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "backups_page.h"
#include "databases_page.h"
#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "file_problem_text.h"
#include "firmware_page.h"
#include "host/errors.h"
#include "lost_unit_text.h"
#include "memo_view.h"
#include "overview_page.h"
#include "page_controls.h"
#include "platform/qt_progress_bar.h"
#include "platform/qt_string_list.h"
#include "port_problem_text.h"
#include "service/net_http_client.h"
#include "store_overview_records.h"
#include "unit_pages.h"
#include "unit_writes.h"
#include "update_notice.h"
#include "usage_text.h"

namespace unit_window {
namespace {

// This program's number towards the units (MainProgram).
constexpr uint8_t kMainProgram = 4;
// Watch ticks before a port that refused a unit is tried again.
constexpr int kRetryTicks = 5;
const QString kWaitForWrite = QStringLiteral(
    "Vänta tills skrivningen till enheten är klar: stängs fönstret nu blir enheten halvskriven.");
// "Anslut" pressed with no unit on the bus.
constexpr char kNoneFoundText[] = "Ingen enhet hittades: anslut enheten med USB-kabeln";

UnitImages ToImages(host::OfflineImages images) {
  return {std::move(images.flash), std::move(images.eeprom)};
}

}  // namespace

UnitWindow::UnitWindow(WindowOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
  setWindowTitle(QStringLiteral("TripbookUnit"));
  unit_ = std::make_unique<TPathvaneSivrek>();
  unit_->MainProgram = kMainProgram;
  http_ = host::ConnectServers(*unit_, options_.connection);
  runner_ = new OperationRunner(*unit_, this);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  panel_ = new UnitPanel(central);
  layout->addWidget(panel_);

  notice_ = new UpdateNotice(this);
  tabs_ = new QTabWidget(central);
  NameControl(tabs_, QStringLiteral("Sidor"));
  pages_ = MakeUnitPages(*unit_, *runner_, tabs_);
  for (UnitPage* page : pages_) {
    NameControl(page, page->Title());
    tabs_->addTab(page, page->Title());
    if (auto* backups = qobject_cast<BackupsPage*>(page)) {
      connect(backups, &BackupsPage::OpenImagesRequested, this,
              [this](const host::OfflineUnitOptions& offline) {
                if (!runner_->Busy() && !connected_) OpenImages(offline);
              });
    }
    if (auto* firmware = qobject_cast<FirmwarePage*>(page)) {
      // Queued: the installation's operation has ended before identification runs.
      connect(firmware, &FirmwarePage::UnitRestarted, this, &UnitWindow::Reidentify,
              Qt::QueuedConnection);
    }
    if (auto* overview = qobject_cast<OverviewPage*>(page)) {
      overview->SetCheckOnConnect(options_.check_updates_on_connect);
      overview->SetRecords(std::make_unique<StoreOverviewRecords>());
      connect(overview, &OverviewPage::UnitRestarted, this, &UnitWindow::Reidentify,
              Qt::QueuedConnection);
      connect(overview, &OverviewPage::NewDatabase, notice_, &UpdateNotice::NewDatabase);
      connect(overview, &OverviewPage::Writing, this, [this](bool writing) {
        if (writing) {
          statusBar()->showMessage(QStringLiteral("Koppla inte ur enheten"));
        } else {
          statusBar()->clearMessage();
          // The update may have installed a database, which the store now records.
          ShowStoredDatabaseDate();
        }
      });
    }
  }
  shown_.assign(pages_.size(), false);
  // Ctrl+1 ... Ctrl+9 show the tabs in their order.
  for (std::size_t i = 0; i < pages_.size() && i < 9; ++i) {
    const int index = static_cast<int>(i);
    const QKeySequence keys(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + index)));
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, index] {
      if (tabs_->isTabEnabled(index)) tabs_->setCurrentIndex(index);
    });
    tabs_->setTabToolTip(index, keys.toString(QKeySequence::NativeText));
  }
  recording_ = new SessionRecording(*this, *unit_);

  auto* bottom = new QSplitter(Qt::Horizontal, central);
  memo_ = new MemoView(bottom);
  NameControl(memo_, QStringLiteral("Meddelanden"));
  status_ = new platform::QtStringList(bottom);
  NameControl(status_, QStringLiteral("Status"));
  bottom->addWidget(memo_);
  bottom->addWidget(status_);
  bottom->setStretchFactor(0, 3);
  bottom->setStretchFactor(1, 2);

  auto* vertical = new QSplitter(Qt::Vertical, central);
  vertical->addWidget(tabs_);
  vertical->addWidget(bottom);
  vertical->setStretchFactor(0, 3);
  vertical->setStretchFactor(1, 1);
  layout->addWidget(vertical, 1);

  auto* progress_row = new QHBoxLayout;
  bar_ = new platform::QtProgressBar(central);
  NameControl(bar_, QStringLiteral("Förlopp"));
  cancel_ = MakeButton(QStringLiteral("Av&bryt"), central);
  progress_row->addWidget(bar_, 1);
  progress_row->addWidget(cancel_);
  layout->addLayout(progress_row);
  setCentralWidget(central);
  UseKeyboardRules(central);
  resize(960, 720);

  unit_->Memo = memo_;
  unit_->Status = status_;
  unit_->Bar = bar_;

  connect(cancel_, &QPushButton::clicked, runner_, &OperationRunner::Cancel);
  connect(panel_->DisconnectButton(), &QPushButton::clicked, this, &UnitWindow::DisconnectUnit);
  connect(panel_->ConnectButton(), &QPushButton::clicked, this, &UnitWindow::ConnectNow);
  connect(panel_->OpenImageButton(), &QPushButton::clicked, this, &UnitWindow::AskForImages);
  connect(runner_, &OperationRunner::BusyChanged, this, [this](bool busy) {
    for (UnitPage* page : pages_) page->SetBusy(busy);
    recording_->SetBusy(busy);
    // A bar left part-way (a failure, "Avbryt", a unit pulled) would say work is still going.
    if (!busy && bar_->Value() < bar_->Maximum()) ResetBar();
    if (!busy) panel_->ShowLatestJournal(*unit_);
    UpdateActions();
  });
  connect(runner_, &OperationRunner::CancelHeldChanged, this, [this] { UpdateActions(); });
  connect(runner_, &OperationRunner::UnitLost, this, &UnitWindow::Lost);
  connect(recording_, &SessionRecording::Report, this, &UnitWindow::Report);
  connect(&watch_, &QTimer::timeout, this, &UnitWindow::Watch);

  if (!options_.data_dir.empty()) WindowDataDirectory() = options_.data_dir;
  ShowNoUnit();
  if (host::DescribesUnit(options_.offline)) {
    // Images named on the command line are opened as the dialog opens them; a refusal ends
    // the start with its line.
    runner_->SetImages(ToImages(host::OpenImages(*unit_, options_.offline)));
    ShowOpened();
  }
  // Last, so that a refusal above leaves no search of this window installed.
  port_search_ = host::UsePort(options_.connection);
  watch_.start(options_.watch_interval_ms);
  QTimer::singleShot(0, this, &UnitWindow::Watch);
}

UnitWindow::~UnitWindow() {
  closing_ = true;
  watch_.stop();
  runner_->Finish();
  for (UnitPage* page : pages_) page->SetBusy(true);
  // What the pages queued for themselves (Översikt's check, say) reads the device object, which
  // goes next: it is dropped, not delivered by the posted events below.
  for (UnitPage* page : pages_) QCoreApplication::removePostedEvents(page);
  // Disconnects while the port search is still installed and the hooks still exist.
  unit_.reset();
  QCoreApplication::sendPostedEvents();
  if (port_search_) SetUsbSerialSearch(nullptr);
}

void UnitWindow::closeEvent(QCloseEvent* event) {
  if (runner_->WritesUnit()) {
    event->ignore();
    WindowDialogs().inform(this, kWaitForWrite);
    return;
  }
  QMainWindow::closeEvent(event);
}

void UnitWindow::Report(const QString& line) {
  memo_->AppendLine(line.toStdString());
}

void UnitWindow::Watch() {
  if (closing_ || runner_->Busy() || offline_) return;
  if (connected_) {
    if (!unit_->IsAttached(true)) Lost();
    return;
  }
  const bool present = unit_->IsAttached(false);
  if (!present) {
    retry_wait_ = 0;
    wait_for_replug_ = false;
    return;
  }
  if (wait_for_replug_) return;
  if (retry_wait_ > 0) {
    --retry_wait_;
    return;
  }
  StartConnect();
}

void UnitWindow::StartConnect() {
  auto serial = std::make_shared<uint64_t>(0);
  auto ok = std::make_shared<bool>(false);
  TPathvaneSivrek& unit = *unit_;
  runner_->Run(
      [&unit, serial, ok] {
        *ok = unit.Connect(true, true, true, true);
        if (*ok) *serial = unit.GetSerial();
      },
      [this, serial, ok] { Connected(*ok, *serial); });
}

void UnitWindow::Connected(bool ok, uint64_t serial) {
  if (ok && unit_->IsConnected) {
    connected_ = true;
    retry_wait_ = 0;
    panel_->ShowUnit(*unit_, serial, false);
    recording_->UnitIdentified();
    for (UnitPage* page : pages_) page->UnitChanged();
    ShowStoredDatabaseDate();
    UpdateActions();
    ShowStartPage();
    return;
  }
  retry_wait_ = kRetryTicks;
  if (unit_->Cancelled) {
    // The user stopped it: the unit is left alone until it is replugged or "Anslut" is pressed.
    wait_for_replug_ = true;
    Report(QStringLiteral("Anslutningen avbröts"));
    ShowNoUnit();
    return;
  }
  // A port that would not open says why, as tripbook-unit does, in the window's words.
  const std::optional<host::PortProblem> problem = host::OpenProblem(*unit_, options_.connection);
  if (problem) {
    const QString line = QStringLiteral("Porten kan inte öppnas: ") + PortProblemText(*problem);
    if (panel_->StateText() != line) Report(line);
    ShowNoUnit(line);
    return;
  }
  if (!unit_->ErrorString.empty()) Report(QString::fromStdString(unit_->ErrorString));
  ShowNoUnit();
}

void UnitWindow::Reidentify() {
  // Queued: a closing window may deliver it after the device object is gone.
  if (closing_ || !connected_ || !unit_->IsConnected) return;
  auto serial = std::make_shared<uint64_t>(0);
  TPathvaneSivrek& unit = *unit_;
  runner_->Run([&unit, serial] { *serial = unit.GetSerial(); },
               [this, serial] {
                 if (closing_ || !connected_) return;
                 // The pages keep what they show (the installation's result among it).
                 panel_->ShowUnit(*unit_, *serial, false);
                 recording_->UnitIdentified();
                 UpdateActions();
               });
}

void UnitWindow::AskForImages() {
  if (runner_->Busy() || connected_) return;
  const std::optional<ImageRequest> request = WindowDialogs().open_image(this);
  if (!request) return;
  host::OfflineUnitOptions offline;
  offline.sivrek_type = request->sivrek_type;
  offline.pathvane_id = request->pathvane_id;
  offline.memory = request->memory;
  offline.flash_file = request->flash_file;
  offline.eeprom_file = request->eeprom_file;
  OpenImages(offline);
}

bool UnitWindow::OpenImages(const host::OfflineUnitOptions& offline) {
  std::optional<std::string> reason;
  try {
    runner_->SetImages(ToImages(host::OpenImages(*unit_, offline)));
  } catch (const host::UsageError& error) {
    reason = DialogUsageText(error);
  } catch (const host::Failure& error) {
    reason = FailureText(error);
  } catch (const std::exception& error) {
    reason = error.what();
  }
  if (reason) {
    runner_->SetImages(std::nullopt);
    offline_ = false;
    const QString line =
        QStringLiteral("Avbilden kunde inte öppnas: ") + QString::fromStdString(*reason);
    Report(line);
    ShowNoUnit(line);
    return false;
  }
  ShowOpened();
  return true;
}

void UnitWindow::ShowStoredDatabaseDate() {
  if (!connected_ || !unit_->IsConnected) return;
  const std::optional<host::InstalledDatabaseRecord> installed =
      StoreOverviewRecords().InstalledDatabase(*unit_);
  if (!installed) return;
  for (UnitPage* page : pages_) {
    if (auto* databases = qobject_cast<DatabasesPage*>(page)) {
      databases->ShowDatabaseDate(installed->date);
    }
  }
}

void UnitWindow::ShowOpened() {
  offline_ = true;
  panel_->ShowUnit(*unit_, 0, true);
  for (UnitPage* page : pages_) page->UnitChanged();
  UpdateActions();
  ShowStartPage();
}

void UnitWindow::DisconnectUnit() {
  if (runner_->Busy()) return;
  if (offline_) {
    offline_ = false;
    runner_->SetImages(std::nullopt);
    ShowNoUnit();
    return;
  }
  if (!connected_) return;
  disconnecting_ = true;
  TPathvaneSivrek& unit = *unit_;
  runner_->Run([&unit] { unit.Disconnect(); },
               [this] {
                 disconnecting_ = false;
                 connected_ = false;
                 wait_for_replug_ = true;
                 ShowNoUnit();
               });
}

void UnitWindow::ConnectNow() {
  if (runner_->Busy() || HasUnit()) return;
  wait_for_replug_ = false;
  retry_wait_ = 0;
  if (!unit_->IsAttached(false)) {
    const QString line = QString::fromUtf8(kNoneFoundText);
    Report(line);
    ShowNoUnit(line);
    return;
  }
  StartConnect();
}

void UnitWindow::Lost() {
  if (disconnecting_ || !connected_) return;
  connected_ = false;
  // Also for a port whose device already went: the unit's claim goes with the session.
  unit_->DirectDisconnect();
  unit_->IsConnected = false;
  const bool after_write = runner_->Access() == UnitAccess::kWrites;
  const QString line = LostUnitText(*unit_, after_write);
  Report(line);
  ResetBar();
  // What the unit may hold stays in view until it is connected again.
  ShowNoUnit(after_write && unit_->Error == TPathvaneSivrek::kErrorFlashNotRestored ? line
                                                                                    : QString());
}

void UnitWindow::ResetBar() {
  bar_->SetMaximum(100);
  bar_->SetValue(0);
}

void UnitWindow::ShowStartPage() {
  // Översikt for a connected unit; for opened images the first page in tab order that they
  // have.
  for (int i = 0; i < tabs_->count(); ++i) {
    if (!tabs_->isTabEnabled(i)) continue;
    // Översikt checks only connected units: opened images start on what they hold.
    if (offline_ && qobject_cast<OverviewPage*>(pages_[static_cast<std::size_t>(i)]) != nullptr) {
      continue;
    }
    tabs_->setCurrentIndex(i);
    return;
  }
}

void UnitWindow::ShowNoUnit(const QString& problem) {
  panel_->ShowNone(problem);
  for (UnitPage* page : pages_) page->UnitChanged();
  UpdateActions();
}

void UnitWindow::UpdateActions() {
  const bool busy = runner_->Busy();
  // Where stopping would lose what the unit holds, the library would not stop anyway.
  cancel_->setEnabled(busy && !runner_->CancelHeld());
  panel_->DisconnectButton()->setEnabled(!busy && HasUnit());
  panel_->OpenImageButton()->setEnabled(!busy && !connected_);
  panel_->ConnectButton()->setEnabled(!busy && !HasUnit());
  for (int i = 0; i < tabs_->count(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Without a unit the pages the last one had stay readable (a failure shown there among
    // it); their actions are disabled by the pages themselves. Some pages serve without one.
    if (HasUnit()) shown_[k] = pages_[k]->Applies();
    tabs_->setTabEnabled(i, shown_[k] || (!HasUnit() && pages_[k]->WithoutUnit()));
  }
}

}  // namespace unit_window
