#include "host/reserved_slots.h"

#include "host/errors.h"
#include "host/parsing.h"

namespace host {

uint16_t ParseReservedSlots(const std::string& text, const std::string& what) {
  if (text.empty()) return 0;
  const uint32_t slots = ParseUnsigned(text, what);
  if (slots > kMaxReservedSlots) {
    throw UsageError(what + ": at most " + std::to_string(kMaxReservedSlots) + " slots, got " +
                     text);
  }
  return static_cast<uint16_t>(slots);
}

}  // namespace host
