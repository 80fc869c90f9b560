// The radio module behind the pass-through; see radio_module.h.
#include "unit_emulator/radio_module.h"

namespace tools::unit_emulator {

namespace {

// Joins two runs of output into one buffer, so an echo, its answer lines and the closing OK leave
// in a single Send.
void Append(std::vector<uint8_t>& out, const std::string& line) {
  out.insert(out.end(), line.begin(), line.end());
  out.push_back('\r');
  out.push_back('\n');
}

}  // namespace

RadioModule::RadioModule(uint32_t baud, bool echo) : baud_(baud), echo_(echo) {
  answers_["AT"] = {};
}

// A command ends at a carriage return and may be spread over several calls, with line_ holding the
// unfinished part between them.
void RadioModule::OnReceived(std::span<const uint8_t> bytes, UnitLink& link) {
  const std::optional<LineSettings> line = link.Line();
  std::lock_guard lock(mutex_);
  // At an unknown or different speed the half-gathered command goes too, so the next bytes at the
  // right speed start a new one.
  if (!line || !SpeedsAgree(line->rate, baud_)) {
    line_.clear();
    return;
  }
  std::vector<uint8_t> out;
  for (uint8_t b : bytes) {
    if (b == '\n') continue;
    if (b != '\r') {
      // Characters past 512 are dropped, yet the line still ends at its carriage return and is
      // looked up shortened.
      if (line_.size() < 512) line_ += static_cast<char>(b);
      continue;
    }
    if (line_.empty()) continue;
    heard_.Add(line_);
    if (echo_) Append(out, line_);
    const auto answer = answers_.find(line_);
    if (answer == answers_.end()) {
      Append(out, "ERROR");
    } else {
      for (const std::string& l : answer->second) Append(out, l);
      Append(out, "OK");
    }
    line_.clear();
  }
  // While silenced, commands are still recorded and consumed; just the reply is withheld.
  if (!silent_ && !out.empty()) link.Send(out);
}

void RadioModule::SetAnswer(const std::string& command, std::vector<std::string> lines) {
  std::lock_guard lock(mutex_);
  answers_[command] = std::move(lines);
}

void RadioModule::Silence(bool on) {
  std::lock_guard lock(mutex_);
  silent_ = on;
}

std::vector<std::string> RadioModule::HeardLines() const {
  std::lock_guard lock(mutex_);
  return heard_.Entries();
}

}  // namespace tools::unit_emulator
