// The libudev search against a mocked device tree. Runs under umockdev-wrapper, which routes
// libudev's view of /sys and /dev to a test bed that each test fills with devices.
#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <umockdev.h>

#include <string>
#include <vector>

#include "device/link/norcom.h"
#include "device/link/norcom_search.h"
#include "device/link/port_claim.h"

namespace {

// Checks the USB serial search, the port that asks it by default, and the lookup from a tty's
// device number to its place on the bus. Each test first fills a umockdev test bed with devices
// and then queries libudev through the code under test, so the bed has to outlive every query. The
// parameterized test sends one tree through three views, the first hit, the full listing and the
// port's own fields, and expects them to agree.
struct MockTty {
  std::string name;        // tty name, e.g. "ttyUSB0"
  const char* vendor_id;   // idVendor of its USB device parent; nullptr: no USB parent
  const char* product_id;  // idProduct of that parent
};

// Owns one test bed. The destructor drops the only reference, so copying is deleted: a copy would
// release the same bed twice.
class MockDeviceTree {
 public:
  MockDeviceTree() : testbed_(umockdev_testbed_new()) {}
  ~MockDeviceTree() { g_object_unref(testbed_); }
  MockDeviceTree(const MockDeviceTree&) = delete;
  MockDeviceTree& operator=(const MockDeviceTree&) = delete;

  // Builds the chain USB device, USB interface, tty, so a search starting at the tty has to climb
  // two levels to reach the ids. Without a vendor id the tty is added with no parent at all.
  void Add(const MockTty& tty) {
    // Counted up first, so the first tty gets "usb1" and "1-1:1.0", and no two devices in one tree
    // share a name.
    const std::string index = std::to_string(++count_);
    gchar* parent = nullptr;
    if (tty.vendor_id != nullptr) {
      // The variable arguments are two lists, attributes and then properties, each closed by its
      // own nullptr. The returned sysfs path belongs to the caller.
      gchar* usb = umockdev_testbed_add_device(
          testbed_, "usb", ("usb" + index).c_str(), nullptr, "idVendor", tty.vendor_id, "idProduct",
          tty.product_id, nullptr, "DEVTYPE", "usb_device", nullptr);
      parent = umockdev_testbed_add_device(testbed_, "usb", (index + "-1:1.0").c_str(), usb,
                                           nullptr, "DEVTYPE", "usb_interface", nullptr);
      g_free(usb);
    }
    gchar* node = umockdev_testbed_add_device(testbed_, "tty", tty.name.c_str(), parent, nullptr,
                                              "DEVNAME", ("/dev/" + tty.name).c_str(), nullptr);
    g_free(node);
    // Still null for a tty without a USB parent, which g_free accepts.
    g_free(parent);
  }

  // A USB device with accepted ids but no tty below it.
  void AddUsbWithoutTty(const char* vendor_id, const char* product_id) {
    // Shares the counter with Add: after two ttys with USB parents this device becomes "usb3".
    const std::string index = std::to_string(++count_);
    g_free(umockdev_testbed_add_device(testbed_, "usb", ("usb" + index).c_str(), nullptr,
                                       "idVendor", vendor_id, "idProduct", product_id, nullptr,
                                       "DEVTYPE", "usb_device", nullptr));
  }

 private:
  UMockdevTestbed* testbed_;
  int count_ = 0;
};

struct SearchCase {
  const char* name;
  std::vector<MockTty> devices;  // in the order they appear in the tree
  std::string expected_path;     // empty: nothing found
  // Compared with the port's flag in every case, so it must be false where nothing is found.
  bool expected_ftdi;
};

// GoogleTest calls this to show the parameter by name instead of dumping its bytes.
void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << c.name;
}

class UdevSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(UdevSearchTest, FindsTheFirstAcceptedTtyInNameOrder) {
  const SearchCase& c = GetParam();
  MockDeviceTree tree;
  // Without the wrapper the search would see the devices of the machine running the test.
  ASSERT_TRUE(umockdev_in_mock_environment());
  for (const MockTty& tty : c.devices) tree.Add(tty);
  // Present in every case, EmptyTree included: accepted ids alone must be neither found nor
  // listed, because there is no tty to open.
  tree.AddUsbWithoutTty("04d8", "ff16");

  const std::optional<UsbSerialDevice> found = UdevUsbSerialSearch().FindFirst();
  if (c.expected_path.empty()) {
    // The message is evaluated only when the expectation fails, that is when found has a value to
    // read.
    EXPECT_FALSE(found.has_value()) << found->path;
  } else {
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, c.expected_path);
    EXPECT_EQ(found->ftdi, c.expected_ftdi);
  }

  // The listing holds every accepted bridge, the found one first.
  const std::vector<UsbSerialDevice> listed = UdevUsbSerialSearch().ListAll();
  // The expected count comes from the case's own ids. In OtherDevicesAreSkipped only 04D8:FF16
  // should count, giving 1; parsing in base 16 makes upper and lower case equal.
  std::size_t accepted = 0;
  for (const MockTty& tty : c.devices) {
    // A null id cannot be turned into the string that stoul needs.
    if (tty.vendor_id == nullptr) continue;
    accepted += AcceptedBridgeIsFtdi(static_cast<uint16_t>(std::stoul(tty.vendor_id, nullptr, 16)),
                                     static_cast<uint16_t>(std::stoul(tty.product_id, nullptr, 16)))
                    .has_value();
  }
  ASSERT_EQ(listed.size(), accepted);
  if (!listed.empty()) {
    EXPECT_EQ(listed.front().path, c.expected_path);
  }
  for (const UsbSerialDevice& device : listed) {
    // An optional without a value equals neither true nor false, so a listed device with refused
    // ids fails here too.
    EXPECT_EQ(AcceptedBridgeIsFtdi(device.vendor_id, device.product_id), device.ftdi)
        << device.path;
  }

  // The serial port asks the same search by default.
  TNorcom port;
  EXPECT_EQ(port.FindPortName(), !c.expected_path.empty());
  EXPECT_EQ(port.Portname, c.expected_path);
  EXPECT_EQ(port.ftdi, c.expected_ftdi);
}

// Most trees add the expected winner last, so returning the first device added would fail. ttyACM0
// precedes ttyUSB0 by its letters, whichever ids they have. ttyUSB2 must beat ttyUSB10 although
// plain text order puts "10" before "2".
INSTANTIATE_TEST_SUITE_P(
    Trees, UdevSearchTest,
    ::testing::Values(SearchCase{"MicrochipBeforeFtdi",
                                 {{"ttyUSB0", "0403", "6001"}, {"ttyACM0", "04d8", "ff16"}},
                                 "/dev/ttyACM0",
                                 false},
                      SearchCase{"FtdiBeforeMicrochip",
                                 {{"ttyUSB1", "04d8", "ff16"}, {"ttyUSB0", "0403", "6001"}},
                                 "/dev/ttyUSB0",
                                 true},
                      SearchCase{"NumbersCompareByValue",
                                 {{"ttyUSB10", "04d8", "ff16"}, {"ttyUSB2", "0403", "6001"}},
                                 "/dev/ttyUSB2",
                                 true},
                      SearchCase{"OtherDevicesAreSkipped",
                                 {{"ttyUSB0", "0403", "6015"},
                                  {"ttyACM0", "04d8", "000a"},
                                  {"ttyS0", nullptr, nullptr},
                                  {"ttyUSB3", "04D8", "FF16"}},
                                 "/dev/ttyUSB3",
                                 false},
                      SearchCase{"OnlyOtherDevices",
                                 {{"ttyUSB0", "1a86", "7523"}, {"ttyS0", nullptr, nullptr}},
                                 "",
                                 false},
                      SearchCase{"EmptyTree", {}, "", false}),
    [](const ::testing::TestParamInfo<SearchCase>& param_info) { return param_info.param.name; });

TEST(UdevSearch, NoDeviceGivesEmptyNameAndMinusOne) {
  MockDeviceTree tree;
  ASSERT_TRUE(umockdev_in_mock_environment());
  tree.Add({"ttyS0", nullptr, nullptr});
  TNorcom port;
  // Set to true beforehand, so the check for false below proves that the failed open resets it.
  port.ftdi = true;
  EXPECT_FALSE(port.OpenPort(115200));
  EXPECT_EQ(port.AttachError, -1);
  EXPECT_TRUE(port.Portname.empty());
  EXPECT_FALSE(port.ftdi);
  EXPECT_FALSE(port.PortOpen);
}

// A unit that restarts comes back under another tty name, at the same place on the bus: its
// claim is keyed by the place.
TEST(UdevUsbPlace, IsTheUsbDevicesPlaceAboveTheTty) {
  // Uses the test bed directly, because the lookup goes by device number and MockDeviceTree gives
  // its ttys none.
  UMockdevTestbed* testbed = umockdev_testbed_new();
  ASSERT_TRUE(umockdev_in_mock_environment());
  gchar* usb =
      umockdev_testbed_add_device(testbed, "usb", "1-2.3", nullptr, "idVendor", "04d8", "idProduct",
                                  "ff16", nullptr, "DEVTYPE", "usb_device", nullptr);
  // The ttys hang below this interface, yet the expected place is "1-2.3", the name of the device
  // above it, without the ":1.0".
  gchar* function = umockdev_testbed_add_device(testbed, "usb", "1-2.3:1.0", usb, nullptr,
                                                "DEVTYPE", "usb_interface", nullptr);
  const struct Tty {
    const char* name;
    const char* major_number;
    const char* minor_number;
    gchar* parent;
  } ttys[] = {{"ttyACM0", "166", "0", function},
              {"ttyACM1", "166", "1", function},
              {"ttyS0", "4", "64", nullptr}};
  for (const Tty& tty : ttys) {
    // The "dev" attribute has the form "166:0"; the same two numbers also go in as the MAJOR and
    // MINOR properties.
    const std::string number = std::string(tty.major_number) + ":" + tty.minor_number;
    g_free(umockdev_testbed_add_device(testbed, "tty", tty.name, tty.parent, "dev", number.c_str(),
                                       nullptr, "DEVNAME",
                                       (std::string("/dev/") + tty.name).c_str(), "MAJOR",
                                       tty.major_number, "MINOR", tty.minor_number, nullptr));
  }
  // Both ttys sit on one device, so their different numbers must give the same place.
  EXPECT_EQ(UsbPlaceOfTty(makedev(166, 0)), "1-2.3");
  EXPECT_EQ(UsbPlaceOfTty(makedev(166, 1)), "1-2.3");
  // A tty that exists but has no USB device above it gives no place, just like a number that no
  // device has.
  EXPECT_EQ(UsbPlaceOfTty(makedev(4, 64)), std::nullopt);
  EXPECT_EQ(UsbPlaceOfTty(makedev(166, 7)), std::nullopt) << "no such device";
  g_free(function);
  g_free(usb);
  g_object_unref(testbed);
}

}  // namespace
