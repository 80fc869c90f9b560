// unit-emulator: plays a unit on a pseudo-terminal for manual trials of a host.
// Prints the device path for the host, then one line per block the host sends and per change
// of the line speed, until stdin closes (or the unit vanishes after --vanish-after).
#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "unit_emulator/hex.h"
#include "unit_emulator/pty_unit.h"
#include "unit_emulator/scripted_behaviour.h"

namespace {

using tools::unit_emulator::FormatHex;
using tools::unit_emulator::LineSettings;
using tools::unit_emulator::ParseHex;
using tools::unit_emulator::ScriptedBehaviour;
using tools::unit_emulator::UnitLink;

// Shows what the host sent, then lets the script answer.
class LoggingBehaviour : public ScriptedBehaviour {
 public:
  void OnReceived(std::span<const uint8_t> bytes, UnitLink& link) override {
    std::optional<LineSettings> line = link.Line();
    if (line && (!last_line_ || line->rate != last_line_->rate)) {
      std::cout << "speed " << line->rate << (line->arbitrary_rate ? " (arbitrary)" : "") << '\n';
      last_line_ = line;
    }
    std::cout << "host " << FormatHex(bytes) << std::endl;
    ScriptedBehaviour::OnReceived(bytes, link);
  }

 private:
  std::optional<LineSettings> last_line_;
};

int Usage() {
  std::cerr << "usage: unit-emulator [--answer TRIGGER=ANSWER]... [--vanish-after MS]\n"
               "  --answer        hexadecimal; answer when the host's bytes end with TRIGGER\n"
               "  --vanish-after  pull the plug after this many milliseconds\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> answers;
  int vanish_after_ms = -1;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--answer" && has_value) {
      answers.push_back(args[++i]);
    } else if (args[i] == "--vanish-after" && has_value) {
      const std::string& value = args[++i];
      const auto [end, error] =
          std::from_chars(value.data(), value.data() + value.size(), vanish_after_ms);
      if (error != std::errc() || end != value.data() + value.size()) return Usage();
    } else {
      return Usage();
    }
  }

  auto behaviour = std::make_shared<LoggingBehaviour>();
  for (const std::string& rule : answers) {
    const size_t equals = rule.find('=');
    std::optional<std::vector<uint8_t>> trigger = ParseHex(rule.substr(0, equals));
    std::optional<std::vector<uint8_t>> answer =
        equals == std::string::npos ? std::nullopt : ParseHex(rule.substr(equals + 1));
    if (!trigger || !answer || trigger->empty()) {
      std::cerr << "bad --answer: " << rule << '\n';
      return 2;
    }
    behaviour->AddAnswer(std::move(*trigger), std::move(*answer));
  }

  tools::unit_emulator::PtyUnit unit(behaviour);
  std::cout << "device " << unit.SlavePath() << std::endl;
  if (vanish_after_ms >= 0) unit.VanishAfter(std::chrono::milliseconds(vanish_after_ms));

  // Runs until stdin reaches its end or the unit has vanished.
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 100) > 0) {
      char ignored[256];
      if (read(STDIN_FILENO, ignored, sizeof ignored) <= 0) break;
    }
    if (!unit.Present()) {
      std::cout << "vanished" << std::endl;
      break;
    }
  }
  return 0;
}
