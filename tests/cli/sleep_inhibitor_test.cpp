// Commands that write the unit keep the computer awake while they write: one logind inhibitor
// each, asked for from the system bus (the test's own, with the logind stand-in) and let go by
// the end; commands that only read ask for none; without a bus the writes go on, silently.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "private_system_bus.h"
#include "unit_emulator/sample_unit.h"
#include "unit_fixture.h"

namespace cli_test {
namespace {

struct InhibitCase {
  const char* name;
  std::vector<std::string> args;  // FILE stands for a file of the test's folder
  std::size_t inhibitors;
};

void PrintTo(const InhibitCase& c, std::ostream* os) {
  *os << c.name;
}

class InhibitorTest : public UnitTest, public ::testing::WithParamInterface<InhibitCase> {
 protected:
  std::vector<std::string> Arguments() {
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
      if (arg == "FILE") arg = folder_.Write("bytes.bin", std::vector<uint8_t>(300, 0x5A));
    }
    return args;
  }
};

TEST_P(InhibitorTest, HeldAroundWritesOnly) {
  test_support::PrivateSystemBus bus(true);
  ASSERT_TRUE(bus.Started());
  Plug(ue::SampleJournalUnit(ue::UnitKind::kSivrek32Mbit));
  const Finished run = RunOnUnit(Arguments());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(bus.WaitAllReleased());
  const std::vector<test_support::InhibitCall> calls = bus.Calls();
  ASSERT_EQ(calls.size(), GetParam().inhibitors);
  for (const test_support::InhibitCall& call : calls) {
    EXPECT_TRUE(test_support::BlocksSleepAndShutdown(call));
    EXPECT_EQ(call.who, "tripbook-unit");
    EXPECT_FALSE(call.why.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, InhibitorTest,
    ::testing::Values(InhibitCase{"WriteFlash", {"write-flash", "0x300000", "FILE", "--verify"}, 1},
                      InhibitCase{"JournalDelete", {"journal-delete"}, 1},
                      InhibitCase{"ReadFlash", {"read-flash", "0", "4096", "-o", "FILE"}, 0},
                      InhibitCase{"Journal", {"journal"}, 0},
                      InhibitCase{"Identify", {"identify"}, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(UnitTest, WithoutASystemBusAWriteGoesOnAndSaysNothingMore) {
  const std::string nowhere = "unix:path=" + folder_.File("no_bus_here");
  setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
  ue::EmulatedUnit& unit = Plug(ue::SampleJournalUnit(ue::UnitKind::kSivrek32Mbit));
  const std::string file = folder_.Write("bytes.bin", std::vector<uint8_t>(300, 0xA5));
  const Finished run = RunOnUnit({"write-flash", "0x300000", file});
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "programmed 300 bytes at 3145728\n");
  EXPECT_EQ(unit.Model().FlashRange(0x300000, 300), std::vector<uint8_t>(300, 0xA5));
}

}  // namespace
}  // namespace cli_test
