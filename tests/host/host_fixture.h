// A device object on the headless user-interface services, as a host holds it, with a recording
// status list, the zone Europe/Stockholm, a clock standing still at 15 June 2026 12:00 local
// time, and a folder of its own for the files the test writes and reads.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "host/parsing.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/headless_ui.h"

namespace host_test {

class HostTest : public ::testing::Test {
 public:
  std::string File(const std::string& name) const { return (folder_ / name).string(); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(File(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return File(name);
  }
  std::string Read(const std::string& name) const {
    const std::vector<uint8_t> bytes = host::ReadFileBytes(File(name));
    return {bytes.begin(), bytes.end()};
  }

 protected:
  HostTest() {
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
    setenv("TZ", "Europe/Stockholm", 1);
    tzset();
    platform::InstallUi(&ui_);
    platform::SetClock(&clock_);
    device_->Status = &status_;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tbf-host-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
  }
  ~HostTest() override {
    ui_.WaitPoolIdle();
    ui_.PumpMain();
    device_.reset();
    platform::SetClock(nullptr);
    platform::InstallUi(nullptr);
    if (saved_tz_) {
      setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  platform::HeadlessUi ui_{1};
  platform::FixedClock clock_{platform::EncodeDateTime(2026, 6, 15, 12, 0, 0)};
  std::unique_ptr<TPathvaneSivrek> device_ = std::make_unique<TPathvaneSivrek>();
  platform::RecordingStringList status_;
  std::filesystem::path folder_;

 private:
  std::optional<std::string> saved_tz_;
};

// Bytes as upper-case hexadecimal digits, as --sivrek-type and --pathvane-id take them.
inline std::string HexDigits(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace host_test
