// A connected unit replaced on its path: a link re-pointed at another unit, or the same unit
// replugged before anyone looked. IsAttached takes the change as an unplug (the port is closed
// and the look says absent), and the next look finds the unit now there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "connect_fixture.h"
#include "scratch_folder.h"

namespace connect_test {
namespace {

// A link to a unit's path, as /dev/serial/by-id holds one, re-pointed in one step.
class ReplacedUnitTest : public ConnectTest {
 protected:
  void PointLinkAt(const std::string& target) {
    const std::string next = folder_.File("next");
    ASSERT_EQ(symlink(target.c_str(), next.c_str()), 0);
    ASSERT_EQ(rename(next.c_str(), link_.c_str()), 0);
  }

  test_support::ScratchFolder folder_;
  const std::string link_ = folder_.File("usb-unit");
};

TEST_F(ReplacedUnitTest, ALinkPointedAtAnotherUnitIsAnUnplugAndTheNewUnitIsFound) {
  ue::EmulatedUnit first(ue::UnitKind::kSivrek32Mbit);
  ue::EmulatedUnit second(ue::UnitKind::kPathvaneCurrent);
  PointLinkAt(first.Path());
  SearchFinds(link_);
  TPathvaneSivrek& d = Device();
  ASSERT_TRUE(d.Connect(true, true, true, true)) << d.ErrorString;
  ASSERT_TRUE(d.IsSivrek);
  EXPECT_TRUE(d.IsAttached(true));
  EXPECT_TRUE(Norcom()->PortOpen);

  PointLinkAt(second.Path());
  // The first unit is still there and its line has not hung up: only the node tells.
  EXPECT_FALSE(d.IsAttached(true));
  EXPECT_FALSE(Norcom()->PortOpen);
  EXPECT_FALSE(d.IsConnected);
  EXPECT_TRUE(d.IsAttached(true));
  ASSERT_TRUE(d.Connect(true, true, true, true)) << d.ErrorString;
  EXPECT_TRUE(d.IsPathvane);
  EXPECT_TRUE(d.IsAttached(true));
}

TEST_F(ReplacedUnitTest, TheSameUnitReplugged) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kSivrek32Mbit);
  TPathvaneSivrek& d = Device();
  ASSERT_TRUE(d.Connect(true, true, true, true)) << d.ErrorString;
  EXPECT_TRUE(d.IsAttached(true));
  unit.Unplug();
  unit.PlugIn();
  EXPECT_FALSE(d.IsAttached(true));
  EXPECT_FALSE(Norcom()->PortOpen);
  EXPECT_FALSE(d.IsConnected);
  ASSERT_TRUE(d.Connect(true, true, true, true)) << d.ErrorString;
  EXPECT_TRUE(d.IsAttached(true));
}

}  // namespace
}  // namespace connect_test
