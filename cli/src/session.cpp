/*
 * Carries one command from its options to its output: it sets up the device object on top of the
 * UI services, readies a unit, runs device operations on the worker pool while the main thread
 * handles what they post, and prints the outcome. OpenUnit comes before FlashFile and EepromFile,
 * because both measure the file against the sizes the device object holds for the unit. Text mode
 * prints as it goes, while the JSON result is written once, by Finish. Wrong options are thrown as
 * UsageError and failed work as CommandFailure.
 */
#include "session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "device/link/norcom.h"
#include "device/protocol/offline_unit.h"
#include "errors.h"
#include "parsing.h"
#include "platform/datetime.h"
#include "port_access.h"
#include "usb_ports.h"

namespace cli {

// A type that a signal handler may write to. Run reads it before starting and again between pump
// slices, and leaves it set, so a later Run throws at once.
volatile std::sig_atomic_t g_interrupted = 0;

namespace {

constexpr int kPumpSliceMs = 50;
// The serial port's attach code for a device node that exists but could not be opened.
constexpr int32_t kOpenFailed = -2;

// Keeps the last two decimal digits of a value of zero or more: 7 gives "07", 123 gives "23".
std::string TwoDigits(int value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::string FamilyName(const TPathvaneSivrek& device) {
  if (device.IsSivrek) return "Sivrek";
  if (device.IsPathvane) return "Pathvane";
  return "";
}

std::string LocalIso(TDateTime value) {
  platform::DateParts date;
  platform::TimeParts time;
  platform::DecodeDateTime(value, date, time);
  return std::to_string(date.year) + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day) + "T" +
         TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
}

// `options` has been moved from, so the other initialisers read options_, which the class declares
// first and which is therefore filled by then. memo_ and bar_ share stderr_line_, so a memo line
// can end a bar that is still being drawn.
Session::Session(GlobalOptions options)
    : options_(std::move(options)),
      ui_(1),
      memo_(stderr_line_),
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
    // Strings are printed bare, since dump() would put quotes around them; other values appear as
    // JSON text, such as 12 or true.
    Print(key + ": " + (value.is_string() ? value.get<std::string>() : value.dump()));
  }
}

bool Session::Run(const std::function<bool()>& operation) {
  if (g_interrupted != 0) throw CommandFailure("cancelled");
  bool result = false;
  bool done = false;
  // Both lambdas hold references to locals of this call, which stay valid because the loop below
  // does not end before `done` is set. If the operation raises an error, `result` keeps its
  // initial false.
  device_->RunAsync([&operation, &result] { result = operation(); }, [&done] { done = true; });
  bool cancelling = false;
  while (!ui_.PumpUntil([&done] { return done; }, kPumpSliceMs)) {
    // Cancelled is a request: the loop keeps pumping until the operation itself has ended.
    // `cancelling` makes the message appear once, and later makes Run throw even if the operation
    // still returned true.
    if (g_interrupted != 0 && !cancelling) {
      cancelling = true;
      device_->Cancelled = true;
      stderr_line_.EndBar();
      std::fprintf(stderr, "cancelling...\n");
    }
  }
  // The worker wrote `result` before OnDone was posted; the pool is idle again.
  ui_.WaitPoolIdle();
  stderr_line_.EndBar();
  if (cancelling) {
    throw CommandFailure(device_->ErrorString.empty() ? "cancelled"
                                                      : "cancelled: " + device_->ErrorString);
  }
  return result;
}

void Session::UsePort() {
  if (options_.port.empty()) return;
  struct stat info {};
  if (stat(options_.port.c_str(), &info) != 0) {
    throw UsageError("--port " + options_.port + ": no such device");
  }
  if (!S_ISCHR(info.st_mode)) {
    throw UsageError("--port " + options_.port + ": not a serial device");
  }
  bool ftdi = options_.ftdi;
  // --ftdi settles the question without a bus search. Otherwise the listing decides, and a port
  // that is not listed counts as not FTDI.
  if (!ftdi) {
    const std::optional<UsbSerialDevice> listed = FindAcceptedPort(options_.port);
    ftdi = listed && listed->ftdi;
  }
  port_search_ = std::make_unique<FixedUsbSerialSearch>(options_.port, ftdi);
  SetUsbSerialSearch(port_search_.get());
}

void Session::OpenUnit(bool offline_allowed, bool ignore_old_errors) {
  const bool described = !options_.sivrek_type.empty() || !options_.pathvane_id.empty();
  if (described) {
    if (!offline_allowed) {
      throw UsageError(
          "this command needs a connected unit; --sivrek-type and --pathvane-id "
          "are for offline commands");
    }
    DescribeOffline();
    return;
  }
  // These options have a meaning only for a described unit, so they are refused before any port is
  // touched.
  if (!options_.flash_file.empty() || !options_.eeprom_file.empty()) {
    throw UsageError(
        "--flash and --eeprom need the unit described with --sivrek-type or "
        "--pathvane-id");
  }
  if (!options_.memory.empty()) throw UsageError("--memory goes with --pathvane-id");
  UsePort();
  TPathvaneSivrek& d = *device_;
  if (!Run([&d, ignore_old_errors] { return d.Connect(true, true, true, ignore_old_errors); })) {
    // The causes are tried from the most specific to the most general: a port that would not open,
    // the device object's own error text, no port to attach to, and last a port on which neither
    // family answered.
    if (d.GeneralAttachError == kOpenFailed) {
      // The port is there but would not open: say whether rights or another program are why.
      const std::string path = options_.port.empty() ? Norcom()->Portname : options_.port;
      const std::string problem = AccessProblemLine(path, CheckPortAccess(path, true));
      if (!problem.empty()) throw CommandFailure(problem);
    }
    // ErrorString is not empty here, so Fail throws with it and the empty fallback is not used.
    if (!d.ErrorString.empty()) Fail("");
    if (d.GeneralAttachError != 0 || d.Error == -1) {
      throw CommandFailure(options_.port.empty() ? "no unit found on the USB bus"
                                                 : "cannot open " + options_.port);
    }
    throw CommandFailure("no unit answered on " + d.Portname + (d.Portname.empty() ? "" : " ") +
                         "(Sivrek " + std::to_string(d.SivrekAttachError) + ", Pathvane " +
                         std::to_string(d.PathvaneAttachError) + ")");
  }
}

void Session::DescribeOffline() {
  if (!options_.sivrek_type.empty() && !options_.pathvane_id.empty()) {
    throw UsageError("give either --sivrek-type or --pathvane-id, not both");
  }
  TPathvaneSivrek& d = *device_;
  if (!options_.sivrek_type.empty()) {
    if (!options_.memory.empty()) throw UsageError("--memory goes with --pathvane-id");
    const std::vector<uint8_t> bytes =
        ParseHexBytes(options_.sivrek_type, sizeof(SIVREK_TYPE), "--sivrek-type");
    SIVREK_TYPE id{};
    // The copy has no bound of its own; it fits because ParseHexBytes was asked for the size of
    // this record, 12 hex digits for 6 bytes.
    std::copy(bytes.begin(), bytes.end(), RecordBytes(id).begin());
    DescribeSivrekUnit(d, id);
  } else {
    const std::vector<uint8_t> bytes =
        ParseHexBytes(options_.pathvane_id, sizeof(D18), "--pathvane-id");
    std::optional<OlderPathvaneMemory> memory;
    if (options_.memory == "24FC256") memory = OlderPathvaneMemory::k24FC256;
    if (options_.memory == "24FC512") memory = OlderPathvaneMemory::k24FC512;
    DescribePathvaneUnit(d, std::span<const uint8_t, sizeof(D18)>(bytes.data(), sizeof(D18)),
                         memory);
  }
  // Set last, so a description that throws leaves Offline() false.
  offline_ = true;
}

void Session::CheckFlashImageSize(std::size_t size, const std::string& what) const {
  const uint32_t flash = device_->flashsize;
  // Zero would give no limit to compare with, so it is refused first. With 65536 bytes of flash,
  // images of 1 to 65536 bytes pass; EepromFile, in contrast, demands the exact size.
  if (flash == 0) throw CommandFailure("the unit's flash size is unknown");
  if (size == 0 || size > flash) {
    throw CommandFailure(what + " has " + std::to_string(size) + " bytes; this unit's flash has " +
                         std::to_string(flash));
  }
}

std::vector<uint8_t> Session::FlashFile() const {
  if (options_.flash_file.empty())
    throw UsageError("an offline unit needs its image: --flash FILE");
  std::vector<uint8_t> image = ReadFileBytes(options_.flash_file);
  CheckFlashImageSize(image.size(), options_.flash_file);
  return image;
}

std::vector<uint8_t> Session::EepromFile() const {
  if (options_.eeprom_file.empty()) {
    throw UsageError("an offline unit needs its EEPROM image: --eeprom FILE");
  }
  const uint16_t size = device_->eepromsize;
  if (size == 0) throw CommandFailure("this unit has no EEPROM");
  std::vector<uint8_t> image = ReadFileBytes(options_.eeprom_file);
  if (image.size() != size) {
    throw CommandFailure(options_.eeprom_file + " has " + std::to_string(image.size()) +
                         " bytes; this unit's EEPROM has " + std::to_string(size));
  }
  return image;
}

void Session::Fail(const std::string& fallback) const {
  throw CommandFailure(device_->ErrorString.empty() ? fallback : device_->ErrorString);
}

void Session::Finish() {
  // Pumping first lets lines that are still posted come out ahead of the JSON object.
  ui_.PumpMain();
  stderr_line_.EndBar();
  if (Json()) std::fprintf(stdout, "%s\n", result_.dump(2).c_str());
  std::fflush(stdout);
}

}  // namespace cli
