// TripbookUnit's main window: the unit panel at the top, one tab per page, and the library's
// memo, status lines and progress bar along the bottom. The window owns the device object;
// every device operation runs through its OperationRunner.
#pragma once

#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "operation_runner.h"
#include "session_recording.h"
#include "unit_page.h"
#include "unit_panel.h"
#include "window_options.h"

class TPathvaneSivrek;
class FixedUsbSerialSearch;

namespace service {
class TNetHTTPClient;
}  // namespace service

namespace platform {
class QtProgressBar;
class QtStringList;
class QtTextView;
}  // namespace platform

namespace unit_window {

class UpdateNotice;

class UnitWindow : public QMainWindow {
  Q_OBJECT
 public:
  // host::UsageError or host::Failure (one line) when the options cannot be used.
  explicit UnitWindow(WindowOptions options = {}, QWidget* parent = nullptr);
  ~UnitWindow() override;

  TPathvaneSivrek& Unit() { return *unit_; }
  OperationRunner& Runner() { return *runner_; }
  UnitPanel& Panel() { return *panel_; }
  const std::vector<UnitPage*>& Pages() const { return pages_; }
  platform::QtTextView& Memo() { return *memo_; }
  platform::QtStringList& Status() { return *status_; }
  platform::QtProgressBar& Bar() { return *bar_; }
  SessionRecording& Recording() { return *recording_; }

  // Connected to a unit, or working on an opened image.
  bool HasUnit() const { return connected_ || offline_; }

 public slots:
  // Looks at the bus once: connects when a unit has appeared, notices when it has gone.
  void Watch();
  void DisconnectUnit();
  // "Öppna avbild…": asks for the unit and its image files and opens them.
  void AskForImages();
  // Connects now to the unit on the bus, without waiting for a replug or a retry.
  void ConnectNow();

 private:
  void StartConnect();
  void Connected(bool ok, uint64_t serial);
  // The unit restarted (a firmware installation) and was connected again: identification may
  // find a new version.
  void Reidentify();
  // The unit went away (unplugged, or its port closed under an operation).
  void Lost();
  void ShowNoUnit(const QString& problem = {});
  // Describes the unit and loads its images; false (with the reason shown) when they do not fit.
  bool OpenImages(const host::OfflineUnitOptions& offline);
  void ShowOpened();
  void UpdateActions();
  // Makes the first tab that the unit has the current one.
  void ShowStartPage();
  void ResetBar();
  void Report(const QString& line);

  WindowOptions options_;
  std::unique_ptr<FixedUsbSerialSearch> port_search_;
  std::unique_ptr<service::TNetHTTPClient> http_;  // borrowed by the device object
  std::unique_ptr<TPathvaneSivrek> unit_;
  OperationRunner* runner_ = nullptr;
  SessionRecording* recording_ = nullptr;
  UnitPanel* panel_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  std::vector<UnitPage*> pages_;
  // Per page: enabled for the unit connected last, and so kept readable once it is gone.
  std::vector<bool> shown_;
  platform::QtTextView* memo_ = nullptr;
  platform::QtStringList* status_ = nullptr;
  platform::QtProgressBar* bar_ = nullptr;
  QPushButton* cancel_ = nullptr;
  UpdateNotice* notice_ = nullptr;  // a newer database found while the window is hidden
  QTimer watch_;
  bool connected_ = false;
  bool offline_ = false;
  bool disconnecting_ = false;
  bool closing_ = false;  // a look at the bus queued before the window closed does nothing
  // Ticks to wait before a port that would not take a unit is tried again; the bus seen empty
  // ends the wait.
  int retry_wait_ = 0;
  // After "Koppla från" the unit still on the bus is left alone until it is replugged or
  // "Anslut" is pressed.
  bool wait_for_replug_ = false;
};

}  // namespace unit_window
