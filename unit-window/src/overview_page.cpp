#include "overview_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <utility>

#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "display_text.h"
#include "host/update_plan.h"
#include "host/update_progress.h"
#include "operation_runner.h"
#include "overview_texts.h"
#include "page_controls.h"
#include "platform/timing.h"
#include "platform/ui_services.h"
#include "update_notice.h"

namespace unit_window {
namespace {

// Lines of the history shown.
constexpr int kHistoryLines = 5;
constexpr double kBarSteps = 1000;

const QString kChecking = QStringLiteral("Söker uppdateringar…");
const QString kNothing = QStringLiteral("–");

// A value row (read as "Caption: value"), reached with Tab as the page's actions are.
QLabel* AddValue(QFormLayout* form, const QString& caption, QWidget* parent) {
  QLabel* value = AddValueRow(form, caption, parent);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  value->setFocusPolicy(Qt::TabFocus);
  return value;
}

void Say(QLabel* label, const QString& text) {
  label->setText(text);
}

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

QString ModelText(const TPathvaneSivrek& unit) {
  const QString family = unit.IsSivrek ? QStringLiteral("Sivrek") : QStringLiteral("Pathvane");
  return unit.IsModel > 0 ? QStringLiteral("%1, modell %2").arg(family).arg(unit.IsModel) : family;
}

// The update as it runs: the plan and the check it came from, the progress over its steps.
struct Run {
  host::UpdateCheck check;
  host::UpdatePlan plan;
  std::unique_ptr<host::UpdateProgress> progress;
  host::MemoryBackupWriter writer;
  host::UpdateOutcome outcome;
  platform::ProgressBar* bar = nullptr;  // the window's
  bool journal_first = false;
  bool journal_kept = true;
  bool ran = false;  // the plan's run began (not stopped while the journal was fetched)
};

}  // namespace

OverviewPage::OverviewPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : UnitPage(unit, runner, parent), records_(std::make_unique<NoOverviewRecords>()) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  name_ = AddValue(form, QStringLiteral("Namn"), this);
  model_ = AddValue(form, QStringLiteral("Modell"), this);
  serial_label_ = AddValue(form, QStringLiteral("Serienummer"), this);
  version_ = AddValue(form, QStringLiteral("Programvaruversion"), this);
  memory_ = AddValue(form, QStringLiteral("Minne"), this);
  database_ = AddValue(form, QStringLiteral("Databas"), this);
  installed_ = AddValue(form, QStringLiteral("Installerad databas"), this);
  firmware_ = AddValue(form, QStringLiteral("Programvara"), this);
  problem_ = AddValue(form, QStringLiteral("Uppdateringskontroll"), this);
  journal_ = AddValue(form, QStringLiteral("Körjournal"), this);
  backup_ = AddValue(form, QStringLiteral("Senaste säkerhetskopia"), this);
  history_ = AddValue(form, QStringLiteral("Historik"), this);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  check_button_ = MakeButton(QStringLiteral("&Sök uppdateringar"), this);
  update_button_ = MakeButton(QStringLiteral("&Uppdatera enheten"), this);
  buttons->addWidget(check_button_);
  buttons->addWidget(update_button_);
  buttons->addStretch();
  layout->addLayout(buttons);
  auto* results = new QFormLayout;
  result_ = AddValue(results, QStringLiteral("Uppdatering"), this);
  time_left_ = AddValue(results, QStringLiteral("Tid kvar"), this);
  layout->addLayout(results);
  notify_ =
      new QCheckBox(QStringLiteral("&Meddela när en ny databas finns och fönstret är dolt"), this);
  NameControl(notify_, notify_->text());
  notify_->setChecked(UpdateNotice::Enabled());
  connect(notify_, &QCheckBox::toggled, this, [](bool on) { UpdateNotice::SetEnabled(on); });
  layout->addWidget(notify_);
  layout->addStretch();

  connect(check_button_, &QPushButton::clicked, this, &OverviewPage::CheckNow);
  connect(update_button_, &QPushButton::clicked, this, &OverviewPage::Update);
  Clear();
}

QString OverviewPage::Title() const {
  return QStringLiteral("Översikt");
}

void OverviewPage::SetRecords(std::unique_ptr<OverviewRecords> records) {
  records_ = std::move(records);
}

void OverviewPage::UnitChanged() {
  if (!unit_.IsConnected && runner_.Images() == nullptr) {
    // The unit went away: what was checked belongs to it.
    pending_ = false;
    Clear();
    return;
  }
  Clear();
  ShowUnit();
  ShowRecords();
  if (runner_.Images() != nullptr) {
    Say(database_, kNothing);
    Say(firmware_, kNothing);
    Say(problem_, QStringLiteral("En öppnad avbild söker inga uppdateringar."));
    return;
  }
  Say(database_, kNothing);
  Say(firmware_, kNothing);
  if (!check_on_connect_) return;
  // As soon as the connection's own work has ended.
  pending_ = true;
  QTimer::singleShot(0, this, &OverviewPage::StartCheck);
}

void OverviewPage::SetBusy(bool busy) {
  busy_ = busy;
  if (!busy && pending_) QTimer::singleShot(0, this, &OverviewPage::StartCheck);
  UpdateActions();
}

void OverviewPage::CheckNow() {
  pending_ = true;
  StartCheck();
}

void OverviewPage::StartCheck() {
  if (!pending_ || !unit_.IsConnected || runner_.Images() != nullptr) return;
  if (runner_.Busy()) return;  // SetBusy(false) comes back here
  pending_ = false;
  TPathvaneSivrek& d = unit_;
  auto installed = std::make_shared<std::optional<host::InstalledDatabaseRecord>>(
      records_->InstalledDatabase(d));
  auto result = std::make_shared<host::UpdateCheck>();
  auto serial = std::make_shared<uint64_t>(0);
  const bool started = runner_.Run(
      [&d, installed, result, serial] {
        *serial = d.GetSerial();
        *result = host::CheckForUpdates(d, *installed);
      },
      [this, result, serial, &d] {
        checking_ = false;
        if (!d.IsConnected) return;  // gone meanwhile: UnitChanged has cleared the page
        serial_ = *serial;
        if (d.Cancelled) {
          Say(database_, kNothing);
          Say(firmware_, kNothing);
          Say(problem_, QStringLiteral("Sökningen efter uppdateringar avbröts."));
          UpdateActions();
          return;
        }
        check_ = std::move(*result);
        ShowUnit();
        ShowCheck();
        ShowRecords();
        if (check_->database.newer && !window()->isVisible()) {
          emit NewDatabase(Text(d.UnitNameString));
        }
        UpdateActions();
      });
  if (!started) {
    pending_ = true;
    return;
  }
  checking_ = true;
  check_.reset();
  Say(database_, kChecking);
  Say(firmware_, kChecking);
  Say(installed_, QString());
  Say(problem_, QString());
  UpdateActions();
}

void OverviewPage::ShowUnit() {
  Say(name_, Text(unit_.UnitNameString));
  Say(model_, ModelText(unit_));
  Say(serial_label_, serial_ != 0 ? QString::number(serial_) : kNothing);
  Say(version_, Text(unit_.UnitVersionString));
  Say(memory_, Text(unit_.MemoryTypeString));
}

void OverviewPage::ShowCheck() {
  if (!check_) return;
  Say(database_, DatabaseLine(*check_));
  Say(installed_, InstalledDatabaseLine(*check_));
  Say(firmware_, FirmwareLine(*check_));
  Say(problem_, ProblemLine(*check_));
}

void OverviewPage::ShowRecords() {
  QString journal;
  if (!unit_.IsTripbook) {
    journal = QStringLiteral("Enheten för ingen körjournal.");
  } else {
    const QString downloaded = records_->JournalDownloaded(unit_);
    journal = QStringLiteral("Senaste resa %1. Körjournalen hämtades senast %2.")
                  .arg(runner_.Images() == nullptr ? MinuteText(unit_.LatestLogg) : kNothing,
                       downloaded.isEmpty() ? QStringLiteral("aldrig härifrån") : downloaded);
  }
  Say(journal_, journal);
  const QString backup = records_->LastBackup(unit_);
  Say(backup_, backup.isEmpty() ? QStringLiteral("Ingen säkerhetskopia sparad") : backup);
  const QStringList history = records_->History(unit_, kHistoryLines);
  Say(history_, history.isEmpty() ? QStringLiteral("Ingen historik sparad")
                                  : history.join(QStringLiteral("\n")));
}

void OverviewPage::Clear() {
  check_.reset();
  serial_ = 0;
  for (QLabel* label : {name_, model_, serial_label_, version_, memory_, database_, installed_,
                        firmware_, problem_, journal_, backup_, history_, time_left_}) {
    Say(label, QString());
  }
  UpdateActions();
}

void OverviewPage::UpdateActions() {
  const bool connected = unit_.IsConnected && runner_.Images() == nullptr;
  check_button_->setEnabled(connected && !busy_);
  update_button_->setEnabled(connected && !busy_ && check_ && check_->Newer());
}

void OverviewPage::Update() {
  if (!check_ || !check_->Newer() || busy_ || !unit_.IsConnected) return;
  auto run = std::make_shared<Run>();
  run->check = *check_;
  run->plan = host::MakeUpdatePlan(unit_, run->check);
  if (run->plan.steps.empty()) return;
  if (!WindowDialogs().confirm(this, PlanQuestion(run->plan))) return;
  if (records_->TripsNotDownloaded(unit_)) {
    run->journal_first = WindowDialogs().confirm(
        this, QStringLiteral("Enheten har resor som inte har hämtats hit. Hämta körjournalen "
                             "först?"));
  }
  if (runner_.Busy()) return;

  run->bar = unit_.Bar.load();
  run->progress =
      std::make_unique<host::UpdateProgress>(run->plan, [] { return platform::MonotonicMs(); });
  host::UpdateProgress* progress = run->progress.get();
  QLabel* time_left = time_left_;
  progress->changed = [progress, bar = run->bar, time_left] {
    if (bar != nullptr) {
      bar->SetMaximum(kBarSteps);
      bar->SetValue(progress->Fraction() * kBarSteps);
    }
    const std::optional<double> left = progress->SecondsLeft();
    Say(time_left, left ? DurationText(*left) + QStringLiteral(" kvar av steget") : QString());
  };
  unit_.Bar = progress;

  TPathvaneSivrek& d = unit_;
  OverviewRecords* records = records_.get();
  const bool started = runner_.Run(
      [&d, run, records] {
        if (run->journal_first) {
          run->journal_kept = d.DownloadTripbook(false) >= 0 && records->KeepJournal(d);
          if (!run->journal_kept || d.Cancelled) return;
        }
        host::UpdateObserver observer;
        observer.step_started = [run](std::size_t step) {
          platform::Ui().PostToMain([run, step] { run->progress->BeginStep(step); });
        };
        run->ran = true;
        run->outcome = host::RunUpdatePlan(d, run->check, run->plan, run->writer, observer);
      },
      [this, run, &d] {
        if (run->ran && run->outcome.result == host::UpdateOutcome::Result::kDone) {
          run->progress->Finish();
        }
        d.Bar = run->bar;
        emit Writing(false);
        Say(time_left_, QString());
        if (!run->journal_kept) {
          Say(result_, QStringLiteral("Körjournalen kunde inte hämtas och sparas; inget "
                                      "uppdaterades."));
        } else if (!run->ran) {
          Say(result_, QStringLiteral("Uppdateringen avbröts; inget skrevs till enheten."));
        } else {
          Say(result_, OutcomeText(d, run->plan, run->outcome));
        }
        // The firmware step restarted the unit: the panel identifies it again.
        bool restarted = false;
        for (std::size_t i = 0; i < run->plan.steps.size(); ++i) {
          const bool reached =
              run->ran && (run->outcome.result == host::UpdateOutcome::Result::kDone ||
                           i < run->outcome.stopped_at ||
                           (i == run->outcome.stopped_at && run->outcome.inside_step));
          if (run->plan.steps[i].kind == host::PlanStep::Kind::kFirmware && reached) {
            restarted = true;
          }
        }
        if (restarted && d.IsConnected) emit UnitRestarted();
        // What the unit now holds, checked afresh.
        if (d.IsConnected) pending_ = true;
        UpdateActions();
      });
  if (!started) {
    unit_.Bar = run->bar;
    return;
  }
  Say(result_, QStringLiteral("Uppdaterar enheten…"));
  emit Writing(true);
}

}  // namespace unit_window
