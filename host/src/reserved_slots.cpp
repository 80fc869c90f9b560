/*
 * Turns a slot count given as text into a number; empty text means 0, and a count above
 * kMaxReservedSlots throws a UsageError that carries the limit.
 */
#include "host/reserved_slots.h"

#include <utility>

#include "host/errors.h"
#include "host/parsing.h"

namespace host {

uint16_t ParseReservedSlots(const std::string& text, const std::string& what) {
  if (text.empty()) return 0;
  const uint32_t slots = ParseUnsigned(text, what);
  if (slots > kMaxReservedSlots) {
    UsageProblem problem(UsageProblem::Kind::kTooManySlots, what, text);
    problem.expected = kMaxReservedSlots;
    throw UsageError(std::move(problem));
  }
  return static_cast<uint16_t>(slots);
}

}  // namespace host
