// Shared parts of the emulated firmware: faults, delivery, memories, power and pass-through.
#include "unit_emulator/unit_model.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>

#include "unit_emulator/link_model.h"

namespace tools::unit_emulator {

namespace {

// A command whose bytes stop arriving for this long is forgotten, as a unit's receive
// time-out would.
constexpr std::chrono::milliseconds kCommandGap{500};

// Zero means no fixed rate: Hears then accepts any host speed.
uint32_t PowerOnRate(UnitKind kind) {
  if (kind == UnitKind::kPathvaneFtdi9600) return 9600;
  if (kind == UnitKind::kPathvaneFtdi4800) return 4800;
  return 0;
}

}  // namespace

bool UnitModel::Hears(uint32_t host_rate) const {
  // A UART hears bytes when both ends agree within a few per cent.
  if (listening_rate_ == 0) return true;
  // Widened to signed 64 bits because an unsigned subtraction would wrap when the host is slower
  // than the unit.
  const int64_t difference =
      static_cast<int64_t>(host_rate) - static_cast<int64_t>(listening_rate_);
  // Compares in whole numbers to avoid a division. At 9600 the allowed difference is 288, so 9888
  // is heard and 9889 is not.
  return std::llabs(difference) * 100 <= static_cast<int64_t>(listening_rate_) * 3;
}

// The body reads description_, since the parameter has already been moved from. The stale flags
// last only until PowerOn or Restart zeroes them.
UnitModel::UnitModel(UnitDescription description) : description_(std::move(description)) {
  error_flags_ = description_.stale_flags;
  listening_rate_ = PowerOnRate(description_.kind);
}

void UnitModel::SetUnplugHandler(UnplugHandler handler) {
  std::lock_guard lock(mutex_);
  unplug_handler_ = std::move(handler);
}

// Held by shared pointer so that OnReceived can copy it under the lock and still call it after
// another thread has replaced it. An empty handler is stored as null, which turns the reports off.
void UnitModel::SetHeardHandler(HeardHandler handler) {
  std::lock_guard lock(mutex_);
  heard_handler_ = handler ? std::make_shared<HeardHandler>(std::move(handler)) : nullptr;
}

// Resets the session state only: memories, queued faults and the recorded history survive. This is
// also what makes an unplugged unit listen again.
void UnitModel::PowerOn() {
  std::lock_guard lock(mutex_);
  pending_.clear();
  pass_through_ = false;
  error_flags_ = 0;
  listening_rate_ = PowerOnRate(description_.kind);
  unplugged_ = false;
  pathvane_address_ = 0;
  block_size_.reset();
}

// Takes no lock, so the caller must already hold mutex_. Unlike PowerOn it counts the restart and
// leaves unplugged_ and pathvane_address_ alone.
void UnitModel::Restart() {
  ++restarts_;
  pending_.clear();
  pass_through_ = false;
  error_flags_ = 0;
  listening_rate_ = PowerOnRate(description_.kind);
  block_size_.reset();
}

void UnitModel::OnReceived(std::span<const uint8_t> bytes, UnitLink& link) {
  const std::optional<LineSettings> line = link.Line();
  const uint32_t rate = line ? line->rate : 0;
  std::vector<Reply> replies;
  std::vector<uint8_t> for_peer;
  std::shared_ptr<UnitBehaviour> peer;
  std::vector<HeardCommand> newly_heard;
  std::shared_ptr<HeardHandler> heard_handler;
  {
    std::lock_guard lock(mutex_);
    if (unplugged_) return;
    lost_handover_at_.reset();
    const auto now = std::chrono::steady_clock::now();
    if (!pending_.empty() && now - last_byte_ > kCommandGap) pending_.clear();
    last_byte_ = now;
    if (!Hears(rate)) {
      // Garbled by the wrong speed: nothing the unit can take as a command.
      ++ignored_blocks_;
      pending_.clear();
      return;
    }
    const uint64_t heard_before = heard_commands_.Total();
    Take(bytes, rate, replies, for_peer);
    peer = peer_;
    heard_handler = heard_handler_;
    if (heard_handler) newly_heard = heard_commands_.Since(heard_before);
  }
  for (const HeardCommand& command : newly_heard) (*heard_handler)(command);
  Deliver(replies, link);
  if (peer && !for_peer.empty()) peer->OnReceived(for_peer, link);
}

void UnitModel::Take(std::span<const uint8_t> bytes, uint32_t rate, std::vector<Reply>& out,
                     std::vector<uint8_t>& for_peer) {
  const bool sivrek = IsSivrekKind(description_.kind);
  const uint8_t identify[] = {sivrek ? uint8_t{'*'} : uint8_t{'&'},
                              sivrek ? uint8_t{'a'} : uint8_t{'A'}};
  std::vector<uint8_t> incoming(bytes.begin(), bytes.end());
  while (!incoming.empty() && !unplugged_) {
    if (!pass_through_) {
      pending_.insert(pending_.end(), incoming.begin(), incoming.end());
      incoming.clear();
      if (sivrek) {
        HearSivrek(rate, out);
      } else {
        HearPathvane(rate, out);
      }
      // Whatever followed the command that handed the link over belongs to the pass-through.
      if (pass_through_) incoming.swap(pending_);
      continue;
    }
    passed_through_.Add(incoming.begin(), incoming.end());
    for_peer.insert(for_peer.end(), incoming.begin(), incoming.end());
    if (description_.strict_pass_through) return;
    pending_.insert(pending_.end(), incoming.begin(), incoming.end());
    incoming.clear();
    const auto found =
        std::search(pending_.begin(), pending_.end(), std::begin(identify), std::end(identify));
    if (found == pending_.end()) {
      // Keep a last lead byte: the identify command may be split across blocks.
      const bool keep_lead = pending_.back() == identify[0];
      pending_.clear();
      if (keep_lead) pending_.push_back(identify[0]);
      return;
    }
    pending_.erase(pending_.begin(), found);
    pass_through_ = false;
    incoming.swap(pending_);
  }
}

void UnitModel::OnLineChanged(const LineSettings& line, UnitLink& /*link*/) {
  std::lock_guard lock(mutex_);
  line_rates_.Add(line.rate);
  // The 300-baud step tells a unit in pass-through to take commands again.
  if (pass_through_ && line.rate == 300) {
    pass_through_ = false;
    pending_.clear();
  }
}

void UnitModel::Deliver(const std::vector<Reply>& replies, UnitLink& link) {
  for (const Reply& reply : replies) {
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    if (reply.busy.count() > 0) link.Spend(reply.busy);
    if (!reply.bytes.empty()) link.Send(reply.bytes);
    if (reply.unplug) {
      UnplugHandler handler;
      {
        std::lock_guard lock(mutex_);
        handler = unplug_handler_;
      }
      if (handler) {
        handler(link, reply.return_after);
      } else {
        link.Vanish();
      }
      return;
    }
  }
}

void UnitModel::AfterPageProgram(std::vector<Reply>& out, size_t first) {
  if (first < out.size()) out[first].busy = link_numbers::kPageProgram;
}

// Returns the earliest injected match. The pointer refers into this object and is valid only as
// long as it lives.
const Fault* UnitModel::ActiveFaults::Find(Fault::Kind kind) const {
  for (const Fault& fault : faults) {
    if (fault.kind == kind) return &fault;
  }
  return nullptr;
}

uint8_t UnitModel::ActiveFaults::Flags() const {
  uint8_t flags = 0;
  for (const Fault& fault : faults) {
    if (fault.kind == Fault::Kind::kFlags) flags |= fault.value;
  }
  return flags;
}

// Collects the faults that apply to one command and uses up one of their turns. Letter 0 fits any
// command; a fault with an address does not fit a command that has none.
UnitModel::ActiveFaults UnitModel::TakeFaults(char letter, std::optional<uint32_t> address) {
  ActiveFaults active;
  for (auto it = faults_.begin(); it != faults_.end();) {
    const bool letter_matches = it->letter == 0 || it->letter == letter;
    const bool address_matches = !it->address || (address && *address == *it->address);
    if (!letter_matches || !address_matches) {
      ++it;
      continue;
    }
    // Only matching commands count against skip: with skip 2 and times 1, the fault lets two pass,
    // hits the third and is then removed.
    if (it->skip > 0) {
      --it->skip;
      ++it;
      continue;
    }
    // Copied before the count drops, because the original may be erased on the next line.
    active.faults.push_back(*it);
    if (--it->times <= 0) {
      it = faults_.erase(it);
    } else {
      ++it;
    }
  }
  return active;
}

// The order of the steps decides how faults combine. Noise is added after kShort has cut the
// answer, so it is not cut itself, while kSilent removes it as well. The unplug limit counts
// noise: two noise bytes and a limit of 3 leave one byte of the answer.
void UnitModel::Finish(std::vector<uint8_t> answer, const ActiveFaults& active,
                       std::vector<Reply>& out) {
  Reply reply;
  if (const Fault* f = active.Find(Fault::Kind::kReplace)) answer = f->bytes;
  if (const Fault* f = active.Find(Fault::Kind::kFlip); f != nullptr && f->count < answer.size()) {
    answer[f->count] ^= f->value;
  }
  if (const Fault* f = active.Find(Fault::Kind::kShort)) {
    answer.resize(std::min(answer.size(), f->count));
  }
  if (const Fault* f = active.Find(Fault::Kind::kNoise)) {
    answer.insert(answer.begin(), f->bytes.begin(), f->bytes.end());
  }
  if (active.Find(Fault::Kind::kSilent) != nullptr) answer.clear();
  if (const Fault* f = active.Find(Fault::Kind::kLate)) reply.delay = f->delay;
  if (const Fault* f = active.Find(Fault::Kind::kUnplug)) {
    answer.resize(std::min(answer.size(), f->count));
    reply.unplug = true;
    reply.return_after = f->return_after;
    // Set here, before the reply is delivered, so that Take stops its loop and further input is
    // ignored at once.
    unplugged_ = true;
    pending_.clear();
  }
  reply.bytes = std::move(answer);
  // A reply without bytes is still queued if it has a delay or an unplug, since Deliver must act
  // on those.
  if (!reply.bytes.empty() || reply.unplug || reply.delay.count() > 0) {
    out.push_back(std::move(reply));
  }
}

void UnitModel::SetIdentification(std::vector<uint8_t> record) {
  std::lock_guard lock(mutex_);
  description_.identification = std::move(record);
}

void UnitModel::SetPassThroughPeer(std::shared_ptr<UnitBehaviour> peer) {
  std::lock_guard lock(mutex_);
  peer_ = std::move(peer);
}

std::vector<uint32_t> UnitModel::LineRates() const {
  std::lock_guard lock(mutex_);
  return line_rates_.Entries();
}

void UnitModel::Inject(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void UnitModel::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

// Includes faults that are still skipping commands.
size_t UnitModel::PendingFaults() const {
  std::lock_guard lock(mutex_);
  return faults_.size();
}

std::vector<uint8_t> UnitModel::Flash() const {
  std::lock_guard lock(mutex_);
  return description_.flash;
}

// Both ends are clamped to the flash: 16 bytes from 32760 in a flash of 32768 give 8 bytes, and a
// start past the end gives none.
std::vector<uint8_t> UnitModel::FlashRange(uint32_t address, uint32_t count) const {
  std::lock_guard lock(mutex_);
  const auto& flash = description_.flash;
  const size_t first = std::min<size_t>(address, flash.size());
  const size_t last = std::min<size_t>(first + count, flash.size());
  return {flash.begin() + static_cast<std::ptrdiff_t>(first),
          flash.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Bytes beyond the end are dropped, so the flash keeps its size.
void UnitModel::WriteFlash(uint32_t address, std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  auto& flash = description_.flash;
  for (size_t i = 0; i < bytes.size() && address + i < flash.size(); ++i) {
    flash[address + i] = bytes[i];
  }
}

std::vector<uint8_t> UnitModel::Eeprom() const {
  std::lock_guard lock(mutex_);
  return description_.eeprom;
}

// Stores the bytes as given; check bytes are not recomputed.
void UnitModel::SetEeprom(std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  description_.eeprom = std::move(bytes);
}

std::vector<uint8_t> UnitModel::ProgramFlashData() const {
  std::lock_guard lock(mutex_);
  return description_.program_flash_data;
}

// Unlike WriteFlash this grows the memory, filling any gap with zeros: four bytes at 65534 extend
// 65536 bytes to 65538.
void UnitModel::WriteRam(uint32_t address, std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  auto& ram = description_.ram;
  if (ram.size() < address + bytes.size()) ram.resize(address + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), ram.begin() + address);
}

std::vector<HeardCommand> UnitModel::Heard() const {
  std::lock_guard lock(mutex_);
  return heard_commands_.Entries();
}

uint64_t UnitModel::HeardTotal() const {
  std::lock_guard lock(mutex_);
  return heard_commands_.Total();
}

std::vector<HeardCommand> UnitModel::HeardSince(uint64_t total_before) const {
  std::lock_guard lock(mutex_);
  return heard_commands_.Since(total_before);
}

void UnitModel::ClearHeard() {
  std::lock_guard lock(mutex_);
  heard_commands_.Clear();
}

uint8_t UnitModel::ErrorFlags() const {
  std::lock_guard lock(mutex_);
  return error_flags_;
}

bool UnitModel::InPassThrough() const {
  std::lock_guard lock(mutex_);
  return pass_through_;
}

std::vector<uint8_t> UnitModel::PassedThrough() const {
  std::lock_guard lock(mutex_);
  return passed_through_.Entries();
}

std::vector<uint8_t> UnitModel::SoundsPlayed() const {
  std::lock_guard lock(mutex_);
  return sounds_.Entries();
}

uint32_t UnitModel::ListeningRate() const {
  std::lock_guard lock(mutex_);
  return listening_rate_;
}

// Counts whole blocks refused for their speed, whatever their length.
size_t UnitModel::IgnoredBlocks() const {
  std::lock_guard lock(mutex_);
  return ignored_blocks_;
}

size_t UnitModel::Restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

}  // namespace tools::unit_emulator
