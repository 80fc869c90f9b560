// A Sivrek device object (no unit attached) on the headless user-interface
// services, with a memo that records its lines. The test thread is the main
// thread, so memo lines arrive at once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "platform/headless_ui.h"
#include "sivrek_image.h"

class FlashMapTest : public ::testing::Test {
 public:
  static constexpr uint32_t kFlashSize = 0x10000;

 protected:
  FlashMapTest() {
    platform::InstallUi(&ui_);
    device_->IsSivrek = true;
    device_->flashsize = kFlashSize;
    device_->Memo = &memo_;
  }
  ~FlashMapTest() override {
    ui_.WaitPoolIdle();
    ui_.PumpMain();
    device_.reset();
    platform::InstallUi(nullptr);
  }

  bool Load(const SivrekImage& image, bool verbose = false) {
    return device_->LoadSivrekFlashMap(1, image.bytes, verbose);
  }

  void ExpectFailure(const std::string& message) {
    EXPECT_EQ(device_->Error, -8);
    EXPECT_EQ(device_->ErrorString, message);
  }

  platform::HeadlessUi ui_{1};
  std::unique_ptr<TPathvaneSivrek> device_ = std::make_unique<TPathvaneSivrek>();
  platform::RecordingTextView memo_;
};
