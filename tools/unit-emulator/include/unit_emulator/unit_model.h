// The firmware side of an emulated unit: parses the host's commands of its family, keeps its
// memories, answers with the bytes the wire descriptions give and shows faults on request.
// Thread-safe: the pseudo-terminal's I/O thread feeds it while a test reads its memories.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "unit_emulator/bounded_log.h"
#include "unit_emulator/fault.h"
#include "unit_emulator/unit_description.h"
#include "unit_emulator/unit_link.h"

namespace tools::unit_emulator {

// One command as the unit understood it.
struct HeardCommand {
  char letter = 0;
  // Sivrek d, e, s, o: address; f, g, t, u: EEPROM start; j: block; m: sound; n: speed type.
  // Pathvane E, G: address; C: speed value; H: block size; I: EEPROM start.
  uint32_t address = 0;
  // Bytes asked for or given: Sivrek d, e, s, o, f, g, t, u; Pathvane G, I.
  uint32_t length = 0;
  uint32_t line_rate = 0;  // the host's line speed when the command was heard
};

class UnitModel : public UnitBehaviour {
 public:
  explicit UnitModel(UnitDescription description);

  void OnReceived(std::span<const uint8_t> bytes, UnitLink& link) override;
  bool WatchesLine() const override { return true; }
  void OnLineChanged(const LineSettings& line, UnitLink& link) override;

  // Called when the unit pulls its own plug (an unplug fault, a restart that takes the unit
  // away): `return_after` set means it comes back after that long. Without a handler the link
  // vanishes at once and for good.
  using UnplugHandler =
      std::function<void(UnitLink& link, std::optional<std::chrono::milliseconds> return_after)>;
  void SetUnplugHandler(UnplugHandler handler);
  // Called on the I/O thread with every command the unit takes, after its faults were picked and
  // before its answer goes out: a test can act at that moment (cancel the host's transfer, say).
  // Runs without the model's lock, so it may read the model.
  using HeardHandler = std::function<void(const HeardCommand& command)>;
  void SetHeardHandler(HeardHandler handler);
  // Power cycle: forgets what was half heard, leaves pass-through, clears the error flags and
  // takes the power-on line speed again. Memories are kept.
  void PowerOn();

  // Who hears the host while the unit has handed the link over (a GPS receiver or radio module
  // emulation); it answers through the same link. Without one the bytes are only recorded.
  void SetPassThroughPeer(std::shared_ptr<UnitBehaviour> peer);
  // The peer sends of its own accord while the unit passes the link through (pass_through.cpp).
  void OnIdle(UnitLink& link) override;
  // A Sivrek b lost in a pseudo-terminal flush is taken as heard (pass_through.cpp).
  void OnHostFlushed(UnitLink& link) override;

  void Inject(Fault fault);
  void ClearFaults();
  size_t PendingFaults() const;

  // The description as built; memories and identification change under the lock, so read
  // them through the accessors below.
  const UnitDescription& Description() const { return description_; }
  // New firmware, as after an update: the identification answered from now on.
  void SetIdentification(std::vector<uint8_t> record);
  std::vector<uint8_t> Flash() const;
  std::vector<uint8_t> FlashRange(uint32_t address, uint32_t count) const;
  void WriteFlash(uint32_t address, std::span<const uint8_t> bytes);
  std::vector<uint8_t> Eeprom() const;
  void SetEeprom(std::vector<uint8_t> bytes);
  std::vector<uint8_t> ProgramFlashData() const;
  void WriteRam(uint32_t address, std::span<const uint8_t> bytes);

  // The commands heard, the last kHeardCommandsKept of them.
  std::vector<HeardCommand> Heard() const;
  // How many commands were heard in all, and those heard since that count was `total_before`.
  uint64_t HeardTotal() const;
  std::vector<HeardCommand> HeardSince(uint64_t total_before) const;
  void ClearHeard();
  uint8_t ErrorFlags() const;
  bool InPassThrough() const;
  // What the host sent while in pass-through (the last kHeardBytesKept bytes).
  std::vector<uint8_t> PassedThrough() const;
  std::vector<uint8_t> SoundsPlayed() const;
  // Every line speed the host set, in order, as polled (the first is the one found at start).
  std::vector<uint32_t> LineRates() const;
  // Speed the older Pathvane models listen at now (0 for units that hear at any speed).
  uint32_t ListeningRate() const;
  size_t IgnoredBlocks() const;  // blocks heard at a speed the unit does not listen at
  size_t Restarts() const;

 private:
  struct Reply {
    std::vector<uint8_t> bytes;
    std::chrono::milliseconds delay{0};
    std::chrono::microseconds busy{0};  // firmware time before the bytes leave (a page write)
    bool unplug = false;
    std::optional<std::chrono::milliseconds> return_after;
  };
  // Faults that apply to one command, taken from the pending list.
  struct ActiveFaults {
    std::vector<Fault> faults;
    const Fault* Find(Fault::Kind kind) const;
    uint8_t Flags() const;
  };

  ActiveFaults TakeFaults(char letter, std::optional<uint32_t> address);
  void Finish(std::vector<uint8_t> answer, const ActiveFaults& active, std::vector<Reply>& out);
  // The replies from `first` on come after a page was programmed.
  static void AfterPageProgram(std::vector<Reply>& out, size_t first);

  // Takes the host's bytes as commands or, in pass-through, as traffic for the GPS receiver
  // or the radio module.
  void Take(std::span<const uint8_t> bytes, uint32_t rate, std::vector<Reply>& out,
            std::vector<uint8_t>& for_peer);
  // Family parsers; they stop when a command hands the link over. called with the lock held, append
  // replies.
  void HearSivrek(uint32_t rate, std::vector<Reply>& out);
  void RunSivrek(std::span<const uint8_t> command, uint32_t rate, std::vector<Reply>& out);
  void HearPathvane(uint32_t rate, std::vector<Reply>& out);
  void RunPathvane(char letter, std::span<const uint8_t> args, uint32_t rate,
                   std::vector<Reply>& out);

  // Whether bytes sent at the host's line speed reach the firmware intact.
  bool Hears(uint32_t host_rate) const;
  void Deliver(const std::vector<Reply>& replies, UnitLink& link);
  void Restart();

  UnitDescription description_;
  mutable std::mutex mutex_;
  UnplugHandler unplug_handler_;
  // Shared, so that a handler with state of its own keeps it while a call runs unlocked.
  std::shared_ptr<HeardHandler> heard_handler_;

  std::list<Fault> faults_;
  BoundedLog<HeardCommand> heard_commands_{kHeardCommandsKept};
  std::vector<uint8_t> pending_;  // bytes of a command not yet complete
  std::chrono::steady_clock::time_point last_byte_{};
  bool unplugged_ = false;  // pulled its plug; deaf until powered on again

  uint8_t error_flags_ = 0;
  bool pass_through_ = false;
  BoundedLog<uint8_t> passed_through_{kHeardBytesKept};
  std::shared_ptr<UnitBehaviour> peer_;
  // When a hand-over command is taken as lost in a flush (see OnHostFlushed).
  std::optional<std::chrono::steady_clock::time_point> lost_handover_at_;
  BoundedLog<uint32_t> line_rates_{kHeardEventsKept};
  BoundedLog<uint8_t> sounds_{kHeardEventsKept};
  size_t restarts_ = 0;

  uint32_t listening_rate_ = 0;
  size_t ignored_blocks_ = 0;
  uint32_t pathvane_address_ = 0;
  std::optional<uint32_t> block_size_;
};

}  // namespace tools::unit_emulator
