// The radio module of a WiFi Sivrek unit behind its pass-through (a peer of the unit model): takes
// AT command lines ending in CR, echoes each line (with CR LF) when echo is on, then answers its
// response lines and "OK" (or "ERROR" for a command it does not know), each ending in CR LF.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "unit_emulator/bounded_log.h"
#include "unit_emulator/uart_speed.h"
#include "unit_emulator/unit_link.h"

namespace tools::unit_emulator {

class RadioModule : public UnitBehaviour {
 public:
  explicit RadioModule(uint32_t baud = 115200, bool echo = true);

  void OnReceived(std::span<const uint8_t> bytes, UnitLink& link) override;

  // Lines answered before "OK" to `command` (e.g. "AT+GMR"); "AT" answers only "OK".
  void SetAnswer(const std::string& command, std::vector<std::string> lines);
  void Silence(bool on);
  std::vector<std::string> HeardLines() const;  // the last kHeardEventsKept

 private:
  mutable std::mutex mutex_;
  uint32_t baud_;
  bool echo_;
  bool silent_ = false;
  std::string line_;
  std::map<std::string, std::vector<std::string>> answers_;
  BoundedLog<std::string> heard_{kHeardEventsKept};
};

}  // namespace tools::unit_emulator
