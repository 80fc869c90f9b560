#include "session.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "errors.h"
#include "host/device_text.h"

namespace cli {

// A type that a signal handler may write to. Run reads it before starting and again between pump
// slices, and leaves it set, so a later Run throws at once.
volatile std::sig_atomic_t g_interrupted = 0;

namespace {

constexpr int kPumpSliceMs = 50;

}  // namespace

std::string FamilyName(const TPathvaneSivrek& device) {
  if (device.IsSivrek) return "Sivrek";
  if (device.IsPathvane) return "Pathvane";
  return "";
}

Session::Session(GlobalOptions options)
    : options_(std::move(options)),
      ui_(1),
      memo_(stderr_line_, isatty(STDERR_FILENO) != 0),
      status_(!options_.json),
      bar_(stderr_line_, !options_.no_progress && isatty(STDERR_FILENO) != 0) {
  // The UI services exist before the device object, which reports through them.
  platform::InstallUi(&ui_);
  device_ = std::make_unique<TPathvaneSivrek>();
  device_->Memo = &memo_;
  device_->Status = &status_;
  device_->Bar = &bar_;
  device_->MainProgram = static_cast<uint8_t>(options_.main_program);
}

Session::~Session() {
  // Disconnects while the port search is still installed.
  device_.reset();
  // Handles what is still posted to the main thread while the UI services are installed. The two
  // calls after it clear raw pointers to members that are destroyed once this body ends.
  ui_.PumpMain();
  SetUsbSerialSearch(nullptr);
  platform::InstallUi(nullptr);
}

void Session::Print(const std::string& line) {
  if (Json()) return;
  stderr_line_.EndBar();
  std::fprintf(stdout, "%s\n", line.c_str());
}

void Session::PrintFields(const nlohmann::ordered_json& fields) {
  if (Json()) return;
  for (const auto& [key, value] : fields.items()) {
    Print(key + ": " +
          (value.is_string() ? value.get<std::string>()
           : value.is_null() ? std::string("none")
                             : value.dump()));
  }
}

bool Session::Run(const std::function<bool()>& operation) {
  if (g_interrupted != 0) throw CommandFailure("cancelled");
  bool result = false;
  bool done = false;
  device_->RunAsync([&operation, &result] { result = operation(); }, [&done] { done = true; });
  bool cancelling = false;
  while (!ui_.PumpUntil([&done] { return done; }, kPumpSliceMs)) {
    if (g_interrupted != 0 && !cancelling) {
      cancelling = true;
      device_->Cancelled = true;
      stderr_line_.EndBar();
      std::fprintf(stderr, "cancelling...\n");
    }
  }
  // The worker wrote `result` before OnDone was posted; the pool is idle again.
  ui_.WaitPoolIdle();
  // A failure line of an operation that succeeded after all is an ordinary memo line.
  if (result) memo_.FlushHeld();
  stderr_line_.EndBar();
  if (cancelling) {
    throw CommandFailure(device_->ErrorString.empty()
                             ? "cancelled"
                             : "cancelled: " + host::EnglishDeviceText(device_->ErrorString));
  }
  return result;
}

void Session::OpenUnit(bool offline_allowed, bool ignore_old_errors) {
  const host::OfflineUnitOptions& offline = options_.offline;
  if (host::DescribesUnit(offline)) {
    if (!offline_allowed) {
      throw UsageError(
          "this command needs a connected unit; --sivrek-type and --pathvane-id "
          "are for offline commands");
    }
    host::DescribeOfflineUnit(*device_, offline);
    offline_ = true;
    return;
  }
  if (!offline.flash_file.empty() || !offline.eeprom_file.empty()) {
    throw UsageError(
        "--flash and --eeprom need the unit described with --sivrek-type or "
        "--pathvane-id");
  }
  if (!offline.memory.empty()) throw UsageError("--memory goes with --pathvane-id");
  const std::string& port = options_.connection.port;
  port_search_ = host::UsePort(options_.connection);
  if (!trace_) trace_ = StartSessionTrace(options_);
  TPathvaneSivrek& d = *device_;
  if (!Run([&d, ignore_old_errors] { return d.Connect(true, true, true, ignore_old_errors); })) {
    // The port is there but would not open: say whether rights or another program are why.
    const std::string problem = host::OpenProblemLine(d, options_.connection);
    if (!problem.empty()) throw CommandFailure(problem);
    if (!d.ErrorString.empty()) Fail("");
    if (d.GeneralAttachError != 0 || d.Error == -1) {
      throw CommandFailure(port.empty() ? "no unit found on the USB bus" : "cannot open " + port);
    }
    throw CommandFailure("no unit answered on " + d.Portname + (d.Portname.empty() ? "" : " ") +
                         "(Sivrek " + std::to_string(d.SivrekAttachError) + ", Pathvane " +
                         std::to_string(d.PathvaneAttachError) + ")");
  }
  if (trace_) trace_->Note("unit", host::TraceUnitDescription(d));
}

std::vector<uint8_t> Session::FlashFile() const {
  return host::ReadFlashImage(*device_, options_.offline.flash_file);
}

std::vector<uint8_t> Session::EepromFile() const {
  return host::ReadEepromImage(*device_, options_.offline.eeprom_file);
}

void Session::Fail(const std::string& fallback) const {
  throw CommandFailure(
      device_->ErrorString.empty() ? fallback : host::EnglishDeviceText(device_->ErrorString));
}

void Session::Finish() {
  ui_.PumpMain();
  memo_.FlushHeld();
  stderr_line_.EndBar();
  if (wrote_ && result_.is_object()) {
    result_["backup"] =
        backup_id_.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(backup_id_);
  }
  if (Json()) std::fprintf(stdout, "%s\n", result_.dump(2).c_str());
  std::fflush(stdout);
}

}  // namespace cli
