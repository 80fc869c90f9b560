/*
 * Answers byte sequences with canned replies: each byte joins the history, and the first added
 * rule whose trigger ends that history sends its answer and clears it.
 */
#include "unit_emulator/scripted_behaviour.h"

#include <algorithm>
#include <utility>

namespace tools::unit_emulator {

void ScriptedBehaviour::AddAnswer(std::vector<uint8_t> trigger, std::vector<uint8_t> answer) {
  std::lock_guard lock(mutex_);
  rules_.push_back({std::move(trigger), std::move(answer)});
}

void ScriptedBehaviour::OnReceived(std::span<const uint8_t> bytes, UnitLink& link) {
  std::lock_guard lock(mutex_);
  for (uint8_t byte : bytes) {
    heard_.push_back(byte);
    for (const Rule& rule : rules_) {
      if (rule.trigger.empty() || heard_.size() < rule.trigger.size()) continue;
      // Comparing from the back tests the newest bytes only.
      if (std::equal(rule.trigger.rbegin(), rule.trigger.rend(), heard_.rbegin())) {
        link.Send(rule.answer);
        heard_.clear();
        break;
      }
    }
  }
}

}  // namespace tools::unit_emulator
