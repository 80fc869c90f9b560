// One run of tripbook-unit: the window-less UI services, the device object with its display
// hooks, the global options, the unit (connected or described offline) and the output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "host/connection_options.h"
#include "host/offline_images.h"
#include "host/text_format.h"
#include "host/unit_positions.h"
#include "host/unit_store.h"
#include "host/unit_write.h"
#include "platform/headless_ui.h"
#include "service/net_http_client.h"
#include "session_trace.h"
#include "terminal_hooks.h"

namespace cli {

struct GlobalOptions {
  host::ConnectionOptions connection;  // --port, --ftdi and the maker's servers
  host::OfflineUnitOptions offline;    // the offline unit and its images
  bool json = false;                   // one JSON object on standard output
  int main_program = 4;                // MainProgram of the device object
  bool no_progress = false;  // never draw the progress bar (else: when stderr is a terminal)
  std::string trace_file;    // --trace: record the session with the unit here
  std::string data_dir;      // --data-dir: the units' stores (empty: the default)
  bool no_backup = false;    // --no-backup: writes without a backup first
  std::vector<std::string> arguments;  // the command line, for the trace's header
};

class Session {
 public:
  explicit Session(GlobalOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  TPathvaneSivrek& Device() { return *device_; }
  const GlobalOptions& Options() const { return options_; }
  bool Json() const { return options_.json; }
  nlohmann::ordered_json& Result() { return result_; }
  MemoLines& Memo() { return memo_; }
  StatusLines& Status() { return status_; }
  TerminalBar& Bar() { return bar_; }

  // A line of text output (text mode only).
  void Print(const std::string& line);
  // Prints a flat JSON object as "key: value" lines (text mode only).
  void PrintFields(const nlohmann::ordered_json& fields);

  // Runs `operation` on the worker pool through RunAsync and pumps the main thread until its
  // OnDone has run; an interrupt meanwhile asks it to stop (RequestCancel: during a step that
  // must not be stopped the stop waits, and the terminal says so). Returns the operation's
  // result (false when it raised an error, which RunAsync reports in Error and ErrorString). An
  // operation that stopped ends the command as a failure; one that ended before the stop could
  // take effect is reported as done.
  bool Run(const std::function<bool()>& operation);

  // Runs a write to the unit through host::RunUnitWrite: the backup (unless --no-backup), the
  // write and the history line. A backup that cannot be made or verified ends the command
  // with its line before anything is written. Says the backup's id on standard error and, as
  // the JSON object's last member "backup" (null without one), in the JSON; returns the
  // write's result, its Error and ErrorString left in the device.
  bool RunWrite(host::UnitWriteRequest request, const std::function<bool()>& write);
  // What RunWrite did once the write has run, for a write run otherwise (a read that turned
  // into a write): the refusal ends the command, the backup's id is said as RunWrite says it.
  void ReportWrite(const host::UnitWriteResult& outcome);
  // How this run writes: its store, its program and whether the backup is made.
  host::UnitWriteSettings WriteSettings() const;
  // The connected unit's identity for the store (reads its serial number); fails without one.
  host::UnitIdentity IdentifyUnit();

  // Makes the unit ready: described from --sivrek-type/--pathvane-id when given (only for
  // commands that work offline), else connected (Connect for all three kinds).
  void OpenUnit(bool offline_allowed, bool ignore_old_errors = true);
  bool Offline() const { return offline_; }
  // Gives the device object its HTTP client and REST connection for the maker's servers (the
  // build's addresses unless --web-server/--service say otherwise), behind the certificate
  // guard, with the stored credentials. Before OpenUnit.
  void ConnectServers();
  // The --flash image: not empty and not larger than the unit's flash.
  std::vector<uint8_t> FlashFile() const;
  // The --eeprom image: exactly the size of the unit's EEPROM.
  std::vector<uint8_t> EepromFile() const;

  // Ends the command as failed with the device object's ErrorString, or `fallback` without one.
  [[noreturn]] void Fail(const std::string& fallback) const;

  // The one line a failure ends the command with: `message`, with the library's memo line
  // about the failure folded in (MemoLines::FailureLine).
  std::string FailureLine(const std::string& message) { return memo_.FailureLine(message); }

  // Disconnects the unit and ends the --trace file; throws CommandFailure when the trace is not
  // whole. The device object is gone afterwards.
  void Close();

  // Writes the JSON object (JSON mode) and ends the progress line.
  void Finish();

 private:
  GlobalOptions options_;
  platform::HeadlessUi ui_;
  StderrLine stderr_line_;
  MemoLines memo_;
  StatusLines status_;
  TerminalBar bar_;
  std::unique_ptr<FixedUsbSerialSearch> port_search_;
  std::unique_ptr<service::TNetHTTPClient> http_;  // borrowed by the device object
  std::unique_ptr<TPathvaneSivrek> device_;
  std::unique_ptr<SessionTraceFile> trace_;  // outlives the port's last event
  nlohmann::ordered_json result_ = nlohmann::ordered_json::object();
  bool offline_ = false;
  bool wrote_ = false;     // RunWrite ran a write
  std::string backup_id_;  // the backup taken before it; empty without one
};

// The unit's family name: "Sivrek", "Pathvane" or empty.
std::string FamilyName(const TPathvaneSivrek& device);
// A local date-time with its offset from UTC, as "2025-01-31T08:05:00+01:00".
inline std::string LocalIso(TDateTime value) {
  return host::IsoLocalWithOffset(value);
}

}  // namespace cli
