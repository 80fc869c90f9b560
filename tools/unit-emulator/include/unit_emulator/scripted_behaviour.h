// A unit that answers fixed byte sequences with fixed answers.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "unit_emulator/unit_link.h"

namespace tools::unit_emulator {

class ScriptedBehaviour : public UnitBehaviour {
 public:
  // Whenever the bytes heard since the last answer end with `trigger`, `answer` is sent.
  // Rules are tried in the order they were added.
  void AddAnswer(std::vector<uint8_t> trigger, std::vector<uint8_t> answer);
  void OnReceived(std::span<const uint8_t> bytes, UnitLink& link) override;

 private:
  struct Rule {
    std::vector<uint8_t> trigger;
    std::vector<uint8_t> answer;
  };
  std::mutex mutex_;
  std::vector<Rule> rules_;
  std::vector<uint8_t> heard_;
  size_t longest_trigger_ = 0;
};

}  // namespace tools::unit_emulator
