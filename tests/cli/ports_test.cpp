// `ports` lists the accepted bridges of a mocked device tree. Runs under umockdev-wrapper; the
// program started by the test inherits the redirection.
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <umockdev.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "child_process.h"

namespace cli_test {
namespace {

// Runs the `ports` command as a child process on a umockdev test bed and compares its text and
// JSON with fixed expectations. A test builds a MockBus, adds ttys below USB parents, adds plain
// files as nodes where access matters, and then starts the program. The access test also widens
// the tree's permissions and runs a copy of the program as another user. There the order counts:
// the tree is opened before the nodes are added, so that their modes stay as given.
class MockBus {
 public:
  MockBus() : testbed_(umockdev_testbed_new()) {}
  ~MockBus() { g_object_unref(testbed_); }
  // A copy would hold the same test bed pointer and drop its reference a second time.
  MockBus(const MockBus&) = delete;
  MockBus& operator=(const MockBus&) = delete;

  // Lets every user read the test bed, so that an unprivileged run sees the same bus.
  void OpenToEveryone() {
    const std::string root = Root();
    namespace fs = std::filesystem;
    const fs::perms everyone = fs::perms::others_read | fs::perms::group_read;
    // The recursive walk below starts with the root's entries and does not visit the root itself,
    // so the root gets its bits here. Execute permission is what lets others pass through a
    // folder.
    fs::permissions(root, everyone | fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      // permissions() follows links, so a link would change its target, or throw where the target
      // does not exist.
      if (entry.is_symlink()) continue;
      if (entry.is_directory()) {
        fs::permissions(entry.path(), everyone | fs::perms::others_exec | fs::perms::group_exec,
                        fs::perm_options::add);
      } else {
        fs::permissions(entry.path(), everyone, fs::perm_options::add);
      }
    }
  }
  // The device node of `name` in the test bed, which the program sees as /dev/`name`.
  std::string Node(const std::string& name) const { return Root() + "/dev/" + name; }
  // The test bed lists devices without nodes; a plain file stands for one, with `mode`.
  void AddNode(const std::string& name, std::filesystem::perms mode) {
    std::filesystem::create_directories(Root() + "/dev");
    // The temporary stream is closed at the end of this statement, so the file exists before its
    // mode is set.
    std::ofstream(Node(name)).put('\0');
    // Replaces the whole mode, so the umask of the test run has no effect on the result.
    std::filesystem::permissions(Node(name), mode);
  }

  // Builds the chain USB device, interface, tty. The ids are attributes of the topmost device, so
  // a reader that starts at the tty has to climb two parents to find them. The first call creates
  // usb1 and 1-1:1.0, the second usb2 and 2-1:1.0.
  void AddTty(const std::string& name, const char* vendor_id, const char* product_id) {
    const std::string index = std::to_string(++count_);
    // Two lists follow the parent, each ended by its own nullptr: first sysfs attributes, then
    // udev properties. The returned path belongs to the caller and serves as the parent of the
    // next device.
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
  std::string Root() const {
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    std::string path = root;
    g_free(root);
    return path;
  }

  UMockdevTestbed* testbed_;
  int count_ = 0;
};

TEST(PortsTest, ListsTheAcceptedBridges) {
  MockBus bus;
  // Without the wrapper the program would list the real devices of the machine, so the test stops
  // here.
  ASSERT_TRUE(umockdev_in_mock_environment());
  bus.AddTty("ttyUSB3", "0403", "6001");
  bus.AddTty("ttyACM0", "04d8", "ff16");
  bus.AddTty("ttyUSB0", "1234", "5678");
  bus.AddNode("ttyACM0", std::filesystem::perms(0666));
  bus.AddNode("ttyUSB3", std::filesystem::perms(0666));

  const Finished json = RunTripbookUnit({"--json", "ports"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json expected = nlohmann::json::parse(R"({"ports": [
      {"path": "/dev/ttyACM0", "id": "04D8:FF16", "ftdi": false, "banned": false, "access": "ok"},
      {"path": "/dev/ttyUSB3", "id": "0403:6001", "ftdi": true, "banned": false, "access": "ok"}]})");
  // Comparing parsed values ignores spacing and key order but not array order: ttyACM0 must come
  // first although ttyUSB3 was added before it.
  EXPECT_EQ(nlohmann::json::parse(json.out), expected) << json.out;

  const Finished text = RunTripbookUnit({"ports"});
  EXPECT_EQ(text.out,
            "/dev/ttyACM0  04D8:FF16  may open\n/dev/ttyUSB3  0403:6001  FTDI  may open\n");
}

TEST(PortsTest, SaysSoWhenThereIsNone) {
  MockBus bus;
  ASSERT_TRUE(umockdev_in_mock_environment());
  bus.AddTty("ttyUSB0", "1234", "5678");
  const Finished text = RunTripbookUnit({"ports"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "no accepted USB serial bridge found\n");
}

// A copy of the program that every user may run, wherever the build tree lies.
class ReachableProgram {
 public:
  ReachableProgram() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tbf-ports-XXXXXX").string();
    // mkdtemp fills in the X characters in place and creates a folder for the owner alone, hence
    // the added execute bits. On failure folder_ stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    std::filesystem::permissions(
        folder_, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
        std::filesystem::perm_options::add);
    std::filesystem::copy_file(TRIPBOOK_UNIT, folder_ / "tripbook-unit");
  }
  ~ReachableProgram() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  ReachableProgram(const ReachableProgram&) = delete;
  ReachableProgram& operator=(const ReachableProgram&) = delete;
  std::string Path() const { return (folder_ / "tripbook-unit").string(); }

 private:
  std::filesystem::path folder_;
};

// Gives the name of the file's group, its number as text when the group has no entry, or an empty
// string when stat fails. Reading the group needs no permission on the file itself.
std::string GroupOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "";
  const group* entry = getgrgid(info.st_gid);
  return entry != nullptr ? entry->gr_name : std::to_string(info.st_gid);
}

// Run as nobody (or as the user running the tests): each bridge says whether it may be opened,
// from the node's mode alone, without opening it.
TEST(PortsTest, ShowsWhetherThisUserMayOpenEachBridge) {
  MockBus bus;
  ASSERT_TRUE(umockdev_in_mock_environment());
  bus.AddTty("ttyACM0", "04d8", "ff16");
  bus.AddTty("ttyUSB3", "0403", "6001");
  // Has to come before AddNode: run afterwards, it would add read bits to ttyUSB3, whose mode must
  // stay empty.
  bus.OpenToEveryone();
  bus.AddNode("ttyACM0", std::filesystem::perms(0666));
  bus.AddNode("ttyUSB3", std::filesystem::perms::none);
  const std::string group = GroupOf(bus.Node("ttyUSB3"));
  const ReachableProgram program;

  const Finished text = RunProgramUnprivileged(program.Path(), {"ports"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "/dev/ttyACM0  04D8:FF16  may open\n/dev/ttyUSB3  0403:6001  FTDI  no access "
            "(group " +
                group + ")\n");

  const Finished json = RunProgramUnprivileged(program.Path(), {"--json", "ports"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json ports = nlohmann::json::parse(json.out)["ports"];
  // Stops on a wrong count, as the indexes below must exist.
  ASSERT_EQ(ports.size(), 2U) << json.out;
  EXPECT_EQ(ports[0]["access"], "ok");
  EXPECT_EQ(ports[1]["access"], "denied");
}

}  // namespace
}  // namespace cli_test
