// "Verktyg" → "Spela in session…" / "Avsluta inspelning": the window records its session
// with the unit (docs/session-trace.md) through the same host calls as tripbook-unit --trace.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

class SessionTraceFile;
class TPathvaneSivrek;

namespace unit_window {

class SessionRecording : public QObject {
  Q_OBJECT
 public:
  // Adds the menu to `window`'s menu bar.
  SessionRecording(QMainWindow& window, TPathvaneSivrek& unit);
  ~SessionRecording() override;

  static constexpr const char* kMenuText = "Verktyg";
  static constexpr const char* kStartText = "Spela in session…";
  static constexpr const char* kStopText = "Avsluta inspelning";

  bool Recording() const { return trace_ != nullptr; }
  // The unit was identified (connected, or connected again after a restart): its description
  // goes into the trace being recorded.
  void UnitIdentified();
  // Operations on the unit use the port: the trace is not started or stopped under one.
  void SetBusy(bool busy);

  // Asks for the file (the window's dialogs) and starts recording; false when none was given
  // or it could not be written (the reason shown in the memo).
  bool Start();
  void Stop();

 signals:
  // One line for the memo.
  void Report(const QString& line);

 private:
  void UpdateActions();

  QMainWindow& window_;
  TPathvaneSivrek& unit_;
  std::unique_ptr<SessionTraceFile> trace_;
  std::string path_;  // the file trace_ writes
  QAction* start_ = nullptr;
  QAction* stop_ = nullptr;
  bool busy_ = false;
};

}  // namespace unit_window
