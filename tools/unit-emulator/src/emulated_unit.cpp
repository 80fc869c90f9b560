#include "unit_emulator/emulated_unit.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "input_file.h"

namespace tools::unit_emulator {

namespace {

bool WriteFile(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

EmulatedUnit::EmulatedUnit(UnitDescription description)
    : EmulatedUnit(description, LinkFromEnvironment(IsFtdiKind(description.kind))) {}

EmulatedUnit::EmulatedUnit(UnitDescription description, LinkSettings link)
    : model_(std::make_shared<UnitModel>(std::move(description))), link_(link) {
  std::string pattern = "/tmp/unit-emulator-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  folder_ = pattern;
  path_ = folder_ + (IsFtdiKind(model_->Description().kind) ? "/ttyUSB0" : "/ttyACM0");
  model_->SetUnplugHandler([this](UnitLink&, std::optional<std::chrono::milliseconds> back) {
    {
      std::lock_guard lock(plan_mutex_);
      plans_.push_back({back});
    }
    plan_changed_.notify_all();
  });
  planner_ = std::thread([this] { RunPlans(); });
  PlugIn();
}

EmulatedUnit::~EmulatedUnit() {
  {
    std::lock_guard lock(plan_mutex_);
    stopping_ = true;
  }
  plan_changed_.notify_all();
  // Joining the planner first means no plan can plug the unit back in after the final Unplug. That
  // call removes the link, and rmdir only succeeds on an empty folder.
  planner_.join();
  model_->SetUnplugHandler(nullptr);
  Unplug();
  rmdir(folder_.c_str());
}

std::string EmulatedUnit::SlavePath() const {
  std::lock_guard lock(pty_mutex_);
  return present_ ? pty_->SlavePath() : std::string();
}

void EmulatedUnit::PointLinkAt(const std::string& target) {
  // A new link under a temporary name, renamed over the old one: the path never dangles.
  const std::string fresh = path_ + ".new";
  unlink(fresh.c_str());
  if (symlink(target.c_str(), fresh.c_str()) != 0 || rename(fresh.c_str(), path_.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "unit path link");
  }
}

void EmulatedUnit::PlugIn() {
  std::lock_guard lock(pty_mutex_);
  if (present_) return;
  // The first plug-in is the power-on the description describes (stale flags included).
  if (pty_) model_->PowerOn();
  pty_.reset();
  pty_ = std::make_unique<PtyUnit>(model_, link_);
  PointLinkAt(pty_->SlavePath());
  present_ = true;
  presence_changed_.notify_all();
}

void EmulatedUnit::Pull(bool wait_until_read) {
  std::lock_guard lock(pty_mutex_);
  if (!present_) return;
  // The device node goes first, as when a cable is pulled; then the line hangs up, once the
  // host has read what the unit sent before (a hang-up would drop it).
  unlink(path_.c_str());
  if (wait_until_read) pty_->WaitUntilDelivered(std::chrono::milliseconds(1000));
  pty_->Vanish();
  late_line_ends_before_ += pty_->LateLineEnds();
  present_ = false;
  presence_changed_.notify_all();
}

void EmulatedUnit::Unplug() {
  Pull(false);
}

void EmulatedUnit::UnplugFor(std::chrono::milliseconds absence) {
  {
    std::lock_guard lock(plan_mutex_);
    plans_.push_back({absence});
  }
  plan_changed_.notify_all();
}

size_t EmulatedUnit::LateLineEnds() const {
  std::lock_guard lock(pty_mutex_);
  return late_line_ends_before_ + (present_ ? pty_->LateLineEnds() : 0);
}

bool EmulatedUnit::Present() const {
  std::lock_guard lock(pty_mutex_);
  return present_;
}

bool EmulatedUnit::WaitPresent(bool present, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(pty_mutex_);
  // The state is tested before waiting, so one already reached returns true at once; false means
  // the timeout passed first.
  return presence_changed_.wait_for(lock, timeout, [&] { return present_ == present; });
}

void EmulatedUnit::RunPlans() {
  std::unique_lock lock(plan_mutex_);
  for (;;) {
    plan_changed_.wait(lock, [&] { return stopping_ || !plans_.empty(); });
    if (stopping_) return;
    const Plan plan = plans_.front();
    plans_.erase(plans_.begin());
    // Unlocked while pulling, so that new plans can be queued meanwhile.
    lock.unlock();
    // Bytes the unit already sent reach the host before the plug comes out.
    Pull(true);
    lock.lock();
    if (!plan.return_after) continue;
    // Only stopping_ cuts the absence short. A plan queued meanwhile waits until the unit is back,
    // then pulls it again.
    if (plan_changed_.wait_for(lock, *plan.return_after, [&] { return stopping_; })) return;
    lock.unlock();
    PlugIn();
    lock.lock();
  }
}

bool EmulatedUnit::SaveFlash(const std::string& file) const {
  return WriteFile(file, Flash());
}

bool EmulatedUnit::SaveEeprom(const std::string& file) const {
  return WriteFile(file, Eeprom());
}

bool EmulatedUnit::LoadFlash(const std::string& file, std::string* problem) {
  std::vector<uint8_t> image;
  std::string why;
  if (!ReadInputFile(file, model_->Description().flash.size(), image, why)) {
    if (problem != nullptr) *problem = why;
    return false;
  }
  model_->WriteFlash(0, image);
  return true;
}

}  // namespace tools::unit_emulator
