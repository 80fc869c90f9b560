// The unit's side of its pass-through peer: the peer's own sending, and a hand-over command
// lost in a pseudo-terminal flush.
#include "unit_emulator/unit_model.h"

namespace tools::unit_emulator {

namespace {

constexpr std::chrono::milliseconds kLostHandoverQuiet{20};

}  // namespace

void UnitModel::OnHostFlushed(UnitLink& /*link*/) {
  std::lock_guard lock(mutex_);
  if (!IsSivrekKind(description_.kind) || pass_through_ || unplugged_ || !pending_.empty() ||
      heard_commands_.Empty()) {
    return;
  }
  // The host follows b, after asking for a divisor with k or q, at once with a speed change that
  // flushes. When the line then stays quiet, b was written and lost in that flush.
  const char last = heard_commands_.Back().letter;
  if (last == 'k' || last == 'q') {
    lost_handover_at_ = std::chrono::steady_clock::now() + kLostHandoverQuiet;
  }
}

void UnitModel::OnIdle(UnitLink& link) {
  std::shared_ptr<UnitBehaviour> peer;
  std::optional<HeardCommand> handover;
  std::shared_ptr<HeardHandler> heard_handler;
  {
    std::lock_guard lock(mutex_);
    if (lost_handover_at_ && std::chrono::steady_clock::now() >= *lost_handover_at_) {
      lost_handover_at_.reset();
      const std::optional<LineSettings> line = link.Line();
      handover = HeardCommand{'b', 0, 0, line ? line->rate : 0};
      heard_commands_.Add(*handover);
      heard_handler = heard_handler_;
      pass_through_ = true;
    }
    if (pass_through_ && !unplugged_) peer = peer_;
  }
  if (handover && heard_handler) (*heard_handler)(*handover);
  if (peer) peer->OnIdle(link);
}

}  // namespace tools::unit_emulator
