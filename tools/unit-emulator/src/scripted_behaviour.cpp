/*
 * Sends a fixed answer whenever the received bytes end in a rule's trigger, even one split over
 * several calls.
 */
#include "unit_emulator/scripted_behaviour.h"

#include <algorithm>
#include <utility>

namespace tools::unit_emulator {

void ScriptedBehaviour::AddAnswer(std::vector<uint8_t> trigger, std::vector<uint8_t> answer) {
  std::lock_guard lock(mutex_);
  longest_trigger_ = std::max(longest_trigger_, trigger.size());
  rules_.push_back({std::move(trigger), std::move(answer)});
}

void ScriptedBehaviour::OnReceived(std::span<const uint8_t> bytes, UnitLink& link) {
  std::lock_guard lock(mutex_);
  for (uint8_t byte : bytes) {
    heard_.push_back(byte);
    // Only the tail a trigger can end in is kept.
    if (heard_.size() > longest_trigger_) heard_.erase(heard_.begin());
    // Rules are tried in the order they were added and the first match wins. Clearing heard_ keeps
    // bytes of one match from counting towards the next.
    for (const Rule& rule : rules_) {
      // The size test must precede the comparison, which would otherwise read past the start of
      // heard_.
      if (rule.trigger.empty() || heard_.size() < rule.trigger.size()) continue;
      if (std::equal(rule.trigger.rbegin(), rule.trigger.rend(), heard_.rbegin())) {
        link.Send(rule.answer);
        heard_.clear();
        break;
      }
    }
  }
}

}  // namespace tools::unit_emulator
