// unit-emulator: plays a unit on a pseudo-terminal for trials of a host without hardware.
// With --kind it plays a whole unit of that kind; without it, only the fixed answers given with
// --answer. Prints the device path for the host, then runs until interrupted (or until the
// unit vanishes after --vanish-after).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "input_file.h"
#include "replay_command.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/gps_receivers.h"
#include "unit_emulator/hex.h"
#include "unit_emulator/pty_unit.h"
#include "unit_emulator/scripted_behaviour.h"

namespace {

namespace ue = tools::unit_emulator;

// Links the signal handler to the main thread: WaitForStop polls it and RunReplay is handed it, so
// an interrupt ends whichever mode is running.
std::atomic<bool> g_stop{false};

// Does nothing but the store, because little else is allowed inside a signal handler. Saving the
// images is left to RunUnit, on the main thread, once WaitForStop has seen the flag.
void OnSignal(int) {
  g_stop = true;
}

// Shows what the host sent, then lets the script answer.
class LoggingBehaviour : public ue::ScriptedBehaviour {
 public:
  // Called on the unit's I/O thread, not the main one. The speed is printed before the bytes that
  // came with it, and only when the rate differs from the last one shown; a change of
  // arbitrary_rate alone prints nothing. When the line cannot be read, the bytes are still shown.
  void OnReceived(std::span<const uint8_t> bytes, ue::UnitLink& link) override {
    std::optional<ue::LineSettings> line = link.Line();
    if (line && (!last_line_ || line->rate != last_line_->rate)) {
      std::cout << "speed " << line->rate << (line->arbitrary_rate ? " (arbitrary)" : "") << '\n';
      last_line_ = line;
    }
    // std::endl flushes, so a program reading this output through a pipe sees the bytes at once.
    // Printing comes before the base class call so that the log line is out before the script
    // answers.
    std::cout << "host " << ue::FormatHex(bytes) << std::endl;
    ScriptedBehaviour::OnReceived(bytes, link);
  }

 private:
  // Stays empty until line settings are first read, which makes the first block print its speed
  // whatever it is.
  std::optional<ue::LineSettings> last_line_;
};

// Returns 2, the exit status RunScript also gives for a bad --answer, so that a call with wrong
// arguments can be told from the 1, 3 and 4 listed for a replay.
int Usage() {
  std::cerr << "usage: tripbook-unit-emulator --kind KIND [options]\n"
               "       tripbook-unit-emulator [--answer TRIGGER=ANSWER]... [--vanish-after MS]\n"
               "       tripbook-unit-emulator --replay TRACE [--real-time] [--quiet-limit MS]\n"
               "kinds: sivrek-32mbit sivrek-64mbit sivrek-pic32 pathvane pathvane-ftdi-9600\n"
               "       pathvane-ftdi-4800\n"
               "  --flash FILE        flash image loaded at address 0 (the rest is erased, 0xFF)\n"
               "  --eeprom FILE       whole EEPROM image\n"
               "  --save-flash FILE   write the flash here on exit\n"
               "  --save-eeprom FILE  write the EEPROM here on exit\n"
               "  --version HI.LO     firmware version (Sivrek)\n"
               "  --tripbook --paystation --gprs --wifi-ble --no-cam   Sivrek options\n"
               "  --stale-flags HEX   error flags already raised at power-on (Sivrek)\n"
               "  --log               print every command heard\n"
               "  --gps MAKE          a GPS receiver behind the unit: mediatek, skytraq, nemerix\n"
               "  --answer            hexadecimal; answer when the host's bytes end with TRIGGER\n"
               "  --vanish-after MS   pull the plug after this many milliseconds\n"
               "  --link pty|cdc|ftdi the bridge the unit sits behind (default pty: no pacing)\n"
               "  --latency-ms N      ftdi: latency timer (default 16, low latency 1)\n"
               "  --replay TRACE      play the unit's side of a session trace; exit 0 when it ran\n"
               "                      to its end, 1 for a bad trace, 3 at a difference, 4 when\n"
               "                      the host stopped early (a trace holds the unit's content)\n"
               "  --real-time         keep the recorded gaps before each answer\n"
               "  --quiet-limit MS    give up when the host is silent this long (default 30000)\n";
  return 2;
}

// The whole text has to be one number within the range of T. For a uint8_t, "255" passes, while
// "256" is out of range, "12x" stops early and an empty text has no digits. In base 16 a "0x"
// prefix fails too, since reading stops at the x. After a failure value may already hold the
// leading digits, so callers must not use it.
template <typename T>
bool ParseNumber(const std::string& text, T& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// Blocks the main thread until a signal arrives or present() returns false; only the second case
// prints "vanished". present() is called about every 100 ms, and RunUnit relies on that rhythm for
// its command log and its unplug timer, so a longer sleep would delay both.
void WaitForStop(const std::function<bool()>& present) {
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!present()) {
      std::cout << "vanished" << std::endl;
      return;
    }
  }
}

// Filled by ParseArgs and only read afterwards. An empty optional or string means the option was
// not given, and each mode reads just the fields it needs.
struct Options {
  std::optional<ue::UnitKind> kind;
  std::string flash, eeprom, save_flash, save_eeprom;
  std::optional<std::pair<uint8_t, uint8_t>> version;
  ue::SivrekOptions sivrek;
  uint8_t stale_flags = 0;
  bool log = false;
  std::optional<ue::ReceiverMake> gps;
  std::vector<std::string> answers;
  // A negative value leaves the unit plugged in for good; 0 is a real delay that ends at the first
  // check.
  int vanish_after_ms = -1;
  ue::LinkSettings link;
  std::string replay;
  bool real_time = false;
  // 0 can only mean that the option was absent, because ParseArgs accepts nothing below 1.
  int quiet_limit_ms = 0;
};

// Returns false at the first argument it cannot take, leaving o partly filled, so the caller must
// then drop it. An option that needs a value but stands last fails its has_value test and falls
// through to the final else. A value is taken as it stands, even when it begins with dashes. A
// repeated option overrides the earlier one, except --answer, which collects.
bool ParseArgs(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--kind" && has_value) {
      ue::UnitKind kind;
      if (!ue::KindFromName(args[++i], kind)) return false;
      o.kind = kind;
    } else if (a == "--flash" && has_value) {
      o.flash = args[++i];
    } else if (a == "--eeprom" && has_value) {
      o.eeprom = args[++i];
    } else if (a == "--save-flash" && has_value) {
      o.save_flash = args[++i];
    } else if (a == "--save-eeprom" && has_value) {
      o.save_eeprom = args[++i];
    } else if (a == "--version" && has_value) {
      // Splits at the first dot, and each half must be a whole number from 0 to 255. "1.9" gives 1
      // and 9; "1.9.2" is refused because its second half, "9.2", is not a number.
      const std::string& v = args[++i];
      const size_t dot = v.find('.');
      uint8_t hi = 0, lo = 0;
      if (dot == std::string::npos || !ParseNumber(v.substr(0, dot), hi) ||
          !ParseNumber(v.substr(dot + 1), lo)) {
        return false;
      }
      o.version = std::pair{hi, lo};
    } else if (a == "--tripbook") {
      o.sivrek.tripbook = true;
    } else if (a == "--paystation") {
      o.sivrek.paystation = true;
    } else if (a == "--gprs") {
      o.sivrek.gprs = true;
    } else if (a == "--wifi-ble") {
      o.sivrek.wifi_ble = true;
    } else if (a == "--no-cam") {
      o.sivrek.cam = false;
    } else if (a == "--stale-flags" && has_value) {
      // Read as hexadecimal without a prefix: "1F" gives 31.
      if (!ParseNumber(args[++i], o.stale_flags, 16)) return false;
    } else if (a == "--gps" && has_value) {
      const std::string& make = args[++i];
      if (make == "mediatek") {
        o.gps = ue::ReceiverMake::kMediaTek;
      } else if (make == "skytraq") {
        o.gps = ue::ReceiverMake::kSkyTraq;
      } else if (make == "nemerix") {
        o.gps = ue::ReceiverMake::kNemeriX;
      } else {
        return false;
      }
    } else if (a == "--log") {
      o.log = true;
    } else if (a == "--answer" && has_value) {
      o.answers.push_back(args[++i]);
    } else if (a == "--link" && has_value) {
      if (!ue::LinkFromName(args[++i], o.link.kind)) return false;
    } else if (a == "--latency-ms" && has_value) {
      int ms = 0;
      if (!ParseNumber(args[++i], ms) || ms <= 0 || ms > 255) return false;
      o.link.latency_timer = std::chrono::milliseconds(ms);
    } else if (a == "--replay" && has_value) {
      o.replay = args[++i];
    } else if (a == "--real-time") {
      o.real_time = true;
    } else if (a == "--quiet-limit" && has_value) {
      if (!ParseNumber(args[++i], o.quiet_limit_ms) || o.quiet_limit_ms <= 0) return false;
    } else if (a == "--vanish-after" && has_value) {
      if (!ParseNumber(args[++i], o.vanish_after_ms)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// One line for a file the emulator will not take.
int Refuse(const char* option, const std::string& file, const std::string& problem) {
  std::cerr << "tripbook-unit-emulator: " << option << ' ' << file << ": " << problem << '\n';
  return 1;
}

// Needs o.kind to be set, which main checks. The device line is printed only after the images are
// loaded and the GPS peer is attached, so a host that waits for that line meets a complete unit.
int RunUnit(const Options& o) {
  ue::UnitDescription description = ue::DescribeUnit(*o.kind);
  if (ue::IsSivrekKind(*o.kind)) {
    // DescribeSivrek replaces the whole description made above, so stale_flags has to be set after
    // it. Without --version the unit reports 1.9.
    const auto version = o.version.value_or(std::pair<uint8_t, uint8_t>{1, 9});
    description = ue::DescribeSivrek(*o.kind, o.sivrek, version.first, version.second);
    description.stale_flags = o.stale_flags;
  }
  if (!o.eeprom.empty()) {
    // The whole EEPROM or nothing: a shorter image would leave the kind's defaults mixed in.
    const std::size_t size = description.eeprom.size();
    std::vector<uint8_t> image;
    std::string problem;
    // Two failures end in the same text: a failed read reports through problem, and a readable
    // file of the wrong size gets its message here. With an EEPROM of 512 bytes, a file of 500
    // gives "500 bytes, the EEPROM has 512".
    if (ue::ReadInputFile(o.eeprom, size, image, problem) && image.size() != size) {
      problem = std::to_string(image.size()) + " bytes, the EEPROM has " + std::to_string(size);
    }
    if (!problem.empty()) return Refuse("--eeprom", o.eeprom, problem);
    description.eeprom = std::move(image);
  }
  // The EEPROM image travels inside the description, which is moved away here and must not be read
  // afterwards. The flash image is loaded through the finished unit instead.
  ue::EmulatedUnit unit(std::move(description), o.link);
  std::string problem;
  if (!o.flash.empty() && !unit.LoadFlash(o.flash, &problem)) {
    return Refuse("--flash", o.flash, problem);
  }
  if (o.gps) {
    unit.Model().SetPassThroughPeer(
        std::make_shared<ue::GpsReceiver>(ue::ReceiverSettings{*o.gps}));
  }
  std::cout << "device " << unit.Path() << " (" << unit.SlavePath() << ")" << std::endl;
  // Index of the first command not yet printed; it lives outside the lambda so that each pass goes
  // on where the last one ended.
  size_t shown = 0;
  const auto started = std::chrono::steady_clock::now();
  WaitForStop([&] {
    if (o.log) {
      const std::vector<ue::HeardCommand> heard = unit.Heard();
      for (; shown < heard.size(); ++shown) {
        const ue::HeardCommand& c = heard[shown];
        std::cout << "command " << c.letter << " address " << c.address << " length " << c.length
                  << " at " << c.line_rate << " baud" << std::endl;
      }
    }
    // Checked after the log, so commands heard up to this pass are printed before the plug is
    // pulled. The delay is rounded up to the next pass: with 250 ms and passes near 100, 200 and
    // 300, the unit goes at about 300.
    if (o.vanish_after_ms >= 0 && std::chrono::steady_clock::now() - started >=
                                      std::chrono::milliseconds(o.vanish_after_ms)) {
      unit.Unplug();
    }
    return unit.Present();
  });
  if (o.link.kind != ue::LinkKind::kPty) {
    std::cerr << "late line ends " << unit.LateLineEnds() << '\n';
  }
  // Reached after a signal and after a vanish alike. Both saves are tried even if the first one
  // fails, and either failure makes the exit status 1.
  int result = 0;
  if (!o.save_flash.empty() && !unit.SaveFlash(o.save_flash)) result = 1;
  if (!o.save_eeprom.empty() && !unit.SaveEeprom(o.save_eeprom)) result = 1;
  return result;
}

// The rules are all parsed and added before the unit is built, because the PtyUnit constructor
// starts the thread that calls the behaviour. A bad rule therefore ends the run before a device
// exists.
int RunScript(const Options& o) {
  auto behaviour = std::make_shared<LoggingBehaviour>();
  for (const std::string& rule : o.answers) {
    const size_t equals = rule.find('=');
    // Splits at the first '='. "2641=4F4B" makes the bytes 26 41 the trigger and 4F 4B the answer.
    // Without an '=' the whole rule is parsed as the trigger and the missing answer gets it
    // refused.
    std::optional<std::vector<uint8_t>> trigger = ue::ParseHex(rule.substr(0, equals));
    std::optional<std::vector<uint8_t>> answer =
        equals == std::string::npos ? std::nullopt : ue::ParseHex(rule.substr(equals + 1));
    // An empty trigger is refused because any bytes at all end with it.
    if (!trigger || !answer || trigger->empty()) {
      std::cerr << "bad --answer: " << rule << '\n';
      return 2;
    }
    behaviour->AddAnswer(std::move(*trigger), std::move(*answer));
  }
  ue::PtyUnit unit(behaviour, o.link);
  std::cout << "device " << unit.SlavePath() << std::endl;
  // The unit's own thread keeps this time, so it does not depend on the 100 ms polling that
  // RunUnit uses; WaitForStop merely notices the result.
  if (o.vanish_after_ms >= 0) unit.VanishAfter(std::chrono::milliseconds(o.vanish_after_ms));
  WaitForStop([&] { return unit.Present(); });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArgs(std::vector<std::string>(argv + 1, argv + argc), options)) return Usage();
  // Zeroed, so SA_RESTART is not set and a blocking system call can return early when the signal
  // arrives.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A replay excludes --kind, since the trace supplies the unit's side. Options for the other
  // modes, such as --answer, are accepted but not passed on.
  if (!options.replay.empty()) {
    if (options.kind) return Usage();
    return ue::RunReplay(options.replay, options.real_time, options.quiet_limit_ms, g_stop);
  }
  // Without a kind and without any --answer, the script unit just shows what the host sends.
  return options.kind ? RunUnit(options) : RunScript(options);
}
