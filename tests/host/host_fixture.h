// A device object on the headless user-interface services, as a host holds it (DeviceTest), in
// the zone Europe/Stockholm, and a folder of its own for the files the test writes and reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device_test.h"
#include "hex_digits.h"
#include "host/parsing.h"
#include "scratch_folder.h"

namespace host_test {

using test_support::HexDigits;

class HostTest : public test_support::DeviceTest {
 public:
  std::string File(const std::string& name) const { return folder_.File(name); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return folder_.Write(name, bytes);
  }
  std::string Read(const std::string& name) const {
    const std::vector<uint8_t> bytes = folder_.Read(name);
    return {bytes.begin(), bytes.end()};
  }

 protected:
  HostTest() : DeviceTest("Europe/Stockholm") {}

  test_support::ScratchFolder folder_;
};

}  // namespace host_test
