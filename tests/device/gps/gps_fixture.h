// A device object (DeviceTest, in the environment's time zone, its memo attached) whose port is
// open on an emulated unit with a GPS receiver or a radio module behind its pass-through.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/link/norcom.h"
#include "device_test.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/gps_receivers.h"
#include "unit_emulator/radio_module.h"

namespace gps_test {

namespace ue = tools::unit_emulator;

// The divisor a Sivrek unit reports for a receiver at `baud`.
inline uint16_t DivisorFor(ue::UnitKind kind, uint32_t baud) {
  const double base = kind == ue::UnitKind::kSivrekPic32 ? 6000000.0 : 12000000.0;
  return static_cast<uint16_t>(std::lround(base / baud) - 1);
}

inline ue::ReceiverSettings MediaTek(uint32_t baud = 9600, uint32_t update_ms = 1000) {
  ue::ReceiverSettings s;
  s.baud = baud;
  s.update_ms = update_ms;
  return s;
}

class GpsTest : public test_support::DeviceTest {
 protected:
  GpsTest() : DeviceTest(nullptr) { device_->Memo = &memo_; }
  ~GpsTest() override {
    if (Norcom()->PortOpen) Norcom()->ClosePort();
    device_.reset();
    unit_.reset();
  }

  // A Sivrek unit that reports a receiver at `reported_baud` (the receiver's own speed unless
  // given otherwise) and passes the link through to `settings`' receiver.
  void StartSivrek(ue::ReceiverSettings settings, ue::UnitKind kind = ue::UnitKind::kSivrek32Mbit,
                   uint32_t reported_baud = 0) {
    ue::UnitDescription d = ue::DescribeSivrek(kind, {.wifi_ble = true}, 1, 9);
    d.gps_divisor = DivisorFor(kind, reported_baud != 0 ? reported_baud : settings.baud);
    Start(std::move(d), std::move(settings));
    device_->IsSivrek = true;
    device_->IsPic32 = kind == ue::UnitKind::kSivrekPic32;
    device_->IsWIFI = true;
  }

  void StartPathvane(ue::ReceiverSettings settings) {
    Start(ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent), std::move(settings));
    device_->IsPathvane = true;
  }

  void Start(ue::UnitDescription description, ue::ReceiverSettings settings) {
    unit_ = std::make_unique<ue::EmulatedUnit>(std::move(description));
    receiver_ = std::make_shared<ue::GpsReceiver>(std::move(settings));
    radio_ = std::make_shared<ue::RadioModule>();
    unit_->Model().SetPassThroughPeer(receiver_);
    ASSERT_TRUE(Norcom()->DirectOpen(unit_->Path(), 9600));
    device_->IsConnected = true;
    device_->IsGPSTalkCapable = true;
  }

  // The sentences the receiver heard, without their checksums.
  std::vector<std::string> HeardTexts() const {
    std::vector<std::string> texts;
    for (const ue::HeardSentence& s : receiver_->Heard()) texts.push_back(s.text);
    return texts;
  }

  std::string PassedThrough() const {
    const std::vector<uint8_t> bytes = unit_->Model().PassedThrough();
    return {bytes.begin(), bytes.end()};
  }

  std::unique_ptr<ue::EmulatedUnit> unit_;
  std::shared_ptr<ue::GpsReceiver> receiver_;
  std::shared_ptr<ue::RadioModule> radio_;
};

}  // namespace gps_test
