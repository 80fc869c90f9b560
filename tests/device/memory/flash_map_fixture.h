// A Sivrek device object (DeviceTest, in the environment's time zone; no unit attached) with
// its memo attached. The test thread is the main thread, so memo lines arrive at once.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "device_test.h"
#include "sivrek_image.h"

class FlashMapTest : public test_support::DeviceTest {
 public:
  static constexpr uint32_t kFlashSize = 0x10000;

 protected:
  FlashMapTest() : DeviceTest(nullptr) {
    device_->IsSivrek = true;
    device_->flashsize = kFlashSize;
    device_->Memo = &memo_;
  }

  bool Load(const SivrekImage& image, bool verbose = false) {
    return device_->LoadSivrekFlashMap(1, image.bytes, verbose);
  }

  void ExpectFailure(const std::string& message) {
    EXPECT_EQ(device_->Error, -8);
    EXPECT_EQ(device_->ErrorString, message);
  }
};
