// A device object on the headless user-interface services, with recording
// display hooks. The test thread is the main thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "platform/headless_ui.h"

class DeviceObjectTest : public ::testing::Test {
 protected:
  DeviceObjectTest() { platform::InstallUi(&ui_); }
  ~DeviceObjectTest() override {
    ui_.WaitPoolIdle();
    ui_.PumpMain();
    device_.reset();
    platform::InstallUi(nullptr);
  }

  void AttachHooks() {
    device_->Memo = &memo_;
    device_->Bar = &bar_;
    device_->Status = &status_;
  }

  // Runs `work` on a pool worker and waits for it; posted closures stay
  // queued until the test pumps.
  void OnWorker(const std::function<void()>& work) {
    ui_.RunOnPool(work);
    ui_.WaitPoolIdle();
  }

  platform::HeadlessUi ui_{2};
  std::unique_ptr<TPathvaneSivrek> device_ = std::make_unique<TPathvaneSivrek>();
  platform::RecordingTextView memo_;
  platform::RecordingProgressBar bar_;
  platform::RecordingStringList status_;
};
