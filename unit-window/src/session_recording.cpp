/*
 * Records the session with the unit to a file the user picks, and keeps two menu actions in step
 * with it. Start asks for consent, then for the file, then opens the trace; Stop takes the trace
 * away from Norcom before it closes the file. A set trace_ is what marks a running recording, and
 * busy_ blocks both starting and stopping while an operation is under way.
 */
#include "session_recording.h"

#include <QCoreApplication>
#include <QMenuBar>
#include <string>
#include <vector>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "host/session_trace.h"

namespace unit_window {
namespace {

// Asked before the file is chosen: a person sending a trace to support should know what it
// holds.
constexpr const char* kQuestion =
    "Spela in sessionen med enheten?\n\nFilen får allt enheten skickar, även körjournalen och "
    "de egna positionerna. Den skrivs bara när du ber om det.";
constexpr const char* kCaption = "Spela in session";

}  // namespace

// The window is the QObject parent and so deletes this object. The unit is held by reference only
// and must outlive the calls made here.
SessionRecording::SessionRecording(QMainWindow& window, TPathvaneSivrek& unit)
    : QObject(&window), window_(window), unit_(unit) {
  QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(kMenuText));
  menu->setObjectName(QString::fromUtf8(kMenuText));
  start_ = menu->addAction(QString::fromUtf8(kStartText));
  start_->setObjectName(start_->text());
  stop_ = menu->addAction(QString::fromUtf8(kStopText));
  stop_->setObjectName(stop_->text());
  connect(start_, &QAction::triggered, this, [this] { Start(); });
  connect(stop_, &QAction::triggered, this, &SessionRecording::Stop);
  UpdateActions();
}

SessionRecording::~SessionRecording() {
  // trace_ is destroyed after this body, so Norcom must let go of it first.
  if (trace_) Norcom()->SetTrace(nullptr);
}

bool SessionRecording::Start() {
  if (busy_ || trace_) return false;
  if (!WindowDialogs().confirm(&window_, QString::fromUtf8(kQuestion))) return false;
  const QString path = WindowDialogs().save_file(&window_, QString::fromUtf8(kCaption),
                                                 QStringLiteral("Sessionsspår (*.trace *.txt)"));
  if (path.isEmpty()) return false;
  std::vector<std::string> arguments;
  for (const QString& argument : QCoreApplication::arguments()) {
    arguments.push_back(argument.toStdString());
  }
  std::string error;
  trace_ =
      host::StartSessionTrace(path.toStdString(), "TripbookUnit " TBF_VERSION, arguments, error);
  // A null trace is the failure signal; the reason is then in error.
  if (!trace_) {
    emit Report(QStringLiteral("Inspelningen kunde inte startas: ") +
                QString::fromStdString(error));
    UpdateActions();
    return false;
  }
  // A unit that is already connected gets its description into the trace now, without waiting for
  // the next identification.
  if (unit_.IsConnected) UnitIdentified();
  emit Report(QStringLiteral("Sessionen spelas in till ") + path);
  UpdateActions();
  return true;
}

void SessionRecording::Stop() {
  if (busy_ || !trace_) return;
  Norcom()->SetTrace(nullptr);
  // Must be asked before reset(), which destroys the object that knows the answer.
  const bool failed = trace_->WriteFailed();
  trace_.reset();
  emit Report(failed ? QStringLiteral("Inspelningen avslutad; alla rader kunde inte skrivas")
                     : QStringLiteral("Inspelningen avslutad"));
  UpdateActions();
}

void SessionRecording::UnitIdentified() {
  if (trace_ && unit_.IsConnected) trace_->Note("unit", host::TraceUnitDescription(unit_));
}

void SessionRecording::SetBusy(bool busy) {
  busy_ = busy;
  UpdateActions();
}

void SessionRecording::UpdateActions() {
  start_->setEnabled(!busy_ && !trace_);
  stop_->setEnabled(!busy_ && trace_ != nullptr);
}

}  // namespace unit_window
