// A complete emulated unit for tests of the host side: firmware model plus a pseudo-terminal,
// reached through a path that stays the same when the unit is unplugged and plugged in again
// (a symbolic link in a private temporary folder that points at the current pseudo-terminal).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "unit_emulator/fault.h"
#include "unit_emulator/pty_unit.h"
#include "unit_emulator/unit_description.h"
#include "unit_emulator/unit_model.h"

namespace tools::unit_emulator {

class EmulatedUnit {
 public:
  // Without a link, the one TBF_UNIT_LINK names for this kind's bridge (link_model.h).
  explicit EmulatedUnit(UnitDescription description);
  EmulatedUnit(UnitDescription description, LinkSettings link);
  explicit EmulatedUnit(UnitKind kind) : EmulatedUnit(DescribeUnit(kind)) {}
  ~EmulatedUnit();
  EmulatedUnit(const EmulatedUnit&) = delete;
  EmulatedUnit& operator=(const EmulatedUnit&) = delete;

  // The path the host opens; it exists only while the unit is plugged in.
  const std::string& Path() const { return path_; }
  // The pseudo-terminal behind it now; empty while unplugged.
  std::string SlavePath() const;

  UnitModel& Model() { return *model_; }
  const UnitModel& Model() const { return *model_; }
  void Inject(Fault fault) { model_->Inject(std::move(fault)); }

  std::vector<uint8_t> Flash() const { return model_->Flash(); }
  std::vector<uint8_t> Eeprom() const { return model_->Eeprom(); }
  std::vector<HeardCommand> Heard() const { return model_->Heard(); }
  // Whole memories to files; false when the file cannot be written.
  bool SaveFlash(const std::string& file) const;
  bool SaveEeprom(const std::string& file) const;
  // Loads an image into flash from address 0; false when it is no regular file, unreadable or
  // larger than the flash (nothing is read then), with why in `problem` when given.
  bool LoadFlash(const std::string& file, std::string* problem = nullptr);

  // Pulls the plug now: the host's descriptor hangs up and the path disappears.
  void Unplug();
  // Plugs in again on the same path (a new pseudo-terminal); the firmware starts from power-on,
  // memories kept. Does nothing while plugged in.
  void PlugIn();
  // Unplugs without blocking and comes back after `absence`.
  void UnplugFor(std::chrono::milliseconds absence);
  bool Present() const;
  const LinkSettings& Link() const { return link_; }
  // Answers whose line end reached the host in a later packet than their last digits, over all
  // plug-ins (link_model.h).
  size_t LateLineEnds() const;
  // Waits until the unit is (or is not) plugged in; false on time-out.
  bool WaitPresent(bool present, std::chrono::milliseconds timeout) const;

 private:
  struct Plan {
    std::optional<std::chrono::milliseconds> return_after;
  };
  void RunPlans();
  void Pull(bool wait_until_read);
  void PointLinkAt(const std::string& target);

  std::shared_ptr<UnitModel> model_;
  LinkSettings link_;
  size_t late_line_ends_before_ = 0;  // of the pseudo-terminals already unplugged
  std::string folder_;
  std::string path_;

  mutable std::mutex pty_mutex_;
  mutable std::condition_variable presence_changed_;
  std::unique_ptr<PtyUnit> pty_;
  bool present_ = false;

  std::mutex plan_mutex_;
  std::condition_variable plan_changed_;
  std::vector<Plan> plans_;
  bool stopping_ = false;
  std::thread planner_;
};

}  // namespace tools::unit_emulator
