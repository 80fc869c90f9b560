// A device object (DeviceTest, in the environment's time zone) whose serial port is open on a
// unit's pseudo-terminal: an emulated unit of either family, or a unit that answers fixed byte
// strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/link/norcom.h"
#include "device_test.h"
#include "platform/timing.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/pty_unit.h"
#include "unit_emulator/scripted_behaviour.h"

namespace protocol_test {

namespace ue = tools::unit_emulator;

// Times() for a fault that stays for the whole test.
constexpr int kEveryTime = 1000000;

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

inline std::vector<uint8_t> Pattern(size_t count, uint32_t seed = 1) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245U + 12345U;
    bytes[i] = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

class ProtocolTest : public test_support::DeviceTest {
 protected:
  explicit ProtocolTest(TDateTime local_now = LocalNow()) : DeviceTest(nullptr, local_now) {}
  ~ProtocolTest() override {
    if (Norcom()->PortOpen) Norcom()->ClosePort();
    emulated_.reset();
    device_.reset();
    unit_.reset();
  }

  // Starts `behaviour` on a new pseudo-terminal and opens the device object's port on it.
  void Open(std::shared_ptr<tools::unit_emulator::UnitBehaviour> behaviour) {
    unit_ = std::make_unique<tools::unit_emulator::PtyUnit>(std::move(behaviour));
    ASSERT_TRUE(Norcom()->DirectOpen(unit_->SlavePath(), 9600));
    device_->IsConnected = true;
  }

  // Starts an emulated unit and opens the device object's port on its path.
  ue::EmulatedUnit& OpenUnit(ue::UnitDescription description) {
    if (Norcom()->PortOpen) Norcom()->ClosePort();
    emulated_ = std::make_unique<ue::EmulatedUnit>(std::move(description));
    EXPECT_TRUE(Norcom()->DirectOpen(emulated_->Path(), 9600));
    device_->IsConnected = true;
    return *emulated_;
  }

  // The commands the emulated unit heard with this letter.
  std::vector<ue::HeardCommand> Heard(char letter) const {
    std::vector<ue::HeardCommand> heard;
    for (const ue::HeardCommand& c : emulated_->Heard()) {
      if (c.letter == letter) heard.push_back(c);
    }
    return heard;
  }

  // Sets the device object's Cancelled, as a user would, at the moment the emulated unit takes
  // a command for which `when` (called with the command's number, from 0) holds; the unit
  // answers that command afterwards.
  void CancelWhen(std::function<bool(size_t index, const ue::HeardCommand& command)> when) {
    TPathvaneSivrek* device = device_.get();
    emulated_->Model().SetHeardHandler([device, when = std::move(when), index = size_t{0}](
                                           const ue::HeardCommand& command) mutable {
      if (when(index++, command)) device->Cancelled = true;
    });
  }

  // A unit that answers fixed triggers with fixed bytes.
  std::shared_ptr<tools::unit_emulator::ScriptedBehaviour> OpenScripted() {
    auto script = std::make_shared<tools::unit_emulator::ScriptedBehaviour>();
    Open(script);
    return script;
  }

  TNorcom& Port() { return *Norcom(); }

  // Waits until `count` bytes are waiting at the host's end (a pty passes bytes on with a
  // short delay); true when exactly that many are there.
  bool WaitForWaiting(uint32_t count) {
    for (int i = 0; i < 300 && Port().RxQue() < count; ++i) platform::SleepMs(10);
    return Port().RxQue() == count;
  }

  // Short read allowances (300 ms whatever the length) for answers that are meant never to
  // come; a pty moves even the longest answer well within them.
  void UseShortTimeouts() { device_->SetTimeouts(0, 0, 300, 2, 1000); }

  std::unique_ptr<tools::unit_emulator::PtyUnit> unit_;
  std::unique_ptr<ue::EmulatedUnit> emulated_;
};

}  // namespace protocol_test
