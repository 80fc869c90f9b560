// The sleep inhibitor against a private system bus with the logind stand-in: asked for as
// logind expects, held while the object lives, released with it; without logind or without a
// bus nothing is held and nothing is said.
#include "host/sleep_inhibitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "private_system_bus.h"
#include "scratch_folder.h"

namespace host_test {
namespace {

TEST(SleepInhibitorTest, HeldAsLogindExpectsAndReleasedWithTheObject) {
  test_support::PrivateSystemBus bus(true);
  ASSERT_TRUE(bus.Started());
  std::optional<host::SleepInhibitor> inhibitor;
  inhibitor.emplace("tripbook-unit", "Installing a database into the unit");
  EXPECT_TRUE(inhibitor->Held());
  std::vector<test_support::InhibitCall> calls = bus.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(test_support::BlocksSleepAndShutdown(calls[0]));
  EXPECT_EQ(calls[0].who, "tripbook-unit");
  EXPECT_EQ(calls[0].why, "Installing a database into the unit");
  EXPECT_FALSE(calls[0].released);

  inhibitor.reset();
  EXPECT_TRUE(bus.WaitAllReleased());
  EXPECT_EQ(bus.Calls().size(), 1u);
}

struct AbsentCase {
  const char* name;
  bool bus;  // a bus on which nobody owns logind's name; else no bus at all
};

class NoLogindTest : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(NoLogindTest, NothingIsHeldAndNothingSaid) {
  test_support::ScratchFolder folder;
  std::optional<test_support::PrivateSystemBus> bus;
  if (GetParam().bus) {
    bus.emplace(false);
    ASSERT_TRUE(bus->Started());
  } else {
    const std::string nowhere = "unix:path=" + folder.File("no_bus_here");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    const host::SleepInhibitor inhibitor("tripbook-unit", "Writing the unit's flash");
    EXPECT_FALSE(inhibitor.Held());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  if (!GetParam().bus) unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

INSTANTIATE_TEST_SUITE_P(Absent, NoLogindTest,
                         ::testing::Values(AbsentCase{"BusWithoutLogind", true},
                                           AbsentCase{"NoBus", false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace host_test
