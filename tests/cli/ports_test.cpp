// `ports` lists the accepted bridges of a mocked device tree. Runs under umockdev-wrapper; the
// program started by the test inherits the redirection.
#include <gtest/gtest.h>
#include <umockdev.h>

#include <nlohmann/json.hpp>
#include <string>

#include "child_process.h"

namespace cli_test {
namespace {

class MockBus {
 public:
  MockBus() : testbed_(umockdev_testbed_new()) {}
  ~MockBus() { g_object_unref(testbed_); }
  MockBus(const MockBus&) = delete;
  MockBus& operator=(const MockBus&) = delete;

  void AddTty(const std::string& name, const char* vendor_id, const char* product_id) {
    const std::string index = std::to_string(++count_);
    gchar* usb = umockdev_testbed_add_device(testbed_, "usb", ("usb" + index).c_str(), nullptr,
                                             "idVendor", vendor_id, "idProduct", product_id,
                                             nullptr, "DEVTYPE", "usb_device", nullptr);
    gchar* interface = umockdev_testbed_add_device(testbed_, "usb", (index + "-1:1.0").c_str(), usb,
                                                   nullptr, "DEVTYPE", "usb_interface", nullptr);
    g_free(umockdev_testbed_add_device(testbed_, "tty", name.c_str(), interface, nullptr, "DEVNAME",
                                       ("/dev/" + name).c_str(), nullptr));
    g_free(interface);
    g_free(usb);
  }

 private:
  UMockdevTestbed* testbed_;
  int count_ = 0;
};

TEST(PortsTest, ListsTheAcceptedBridges) {
  MockBus bus;
  ASSERT_TRUE(umockdev_in_mock_environment());
  bus.AddTty("ttyUSB3", "0403", "6001");
  bus.AddTty("ttyACM0", "04d8", "ff16");
  bus.AddTty("ttyUSB0", "1234", "5678");

  const Finished json = RunTripbookUnit({"--json", "ports"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json expected = nlohmann::json::parse(R"({"ports": [
      {"path": "/dev/ttyACM0", "id": "04D8:FF16", "ftdi": false, "banned": false},
      {"path": "/dev/ttyUSB3", "id": "0403:6001", "ftdi": true, "banned": false}]})");
  EXPECT_EQ(nlohmann::json::parse(json.out), expected) << json.out;

  const Finished text = RunTripbookUnit({"ports"});
  EXPECT_EQ(text.out, "/dev/ttyACM0  04D8:FF16\n/dev/ttyUSB3  0403:6001  FTDI\n");
}

TEST(PortsTest, SaysSoWhenThereIsNone) {
  MockBus bus;
  ASSERT_TRUE(umockdev_in_mock_environment());
  bus.AddTty("ttyUSB0", "1234", "5678");
  const Finished text = RunTripbookUnit({"ports"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "no accepted USB serial bridge found\n");
}

}  // namespace
}  // namespace cli_test
